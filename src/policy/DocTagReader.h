// The policy page's tag reader: the white space and names the converter reads by, and a tag read
// in place (DocLoader::TagView) with its attributes, as views into the page. DocLoader::Tag::Read
// gives the same reading as an owning Tag.
#pragma once

#include "policy/DocLoader.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace DocText {

inline bool IsAsciiSpace(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Length of the white-space character at the start of `s` (ASCII and the Unicode spaces), or 0.
inline std::size_t SpaceAt(std::string_view s)
{
    if (s.empty()) return 0;
    unsigned char c = static_cast<unsigned char>(s[0]);
    if (c < 0x80) return IsAsciiSpace(c) ? 1 : 0;
    auto is = [&](std::string_view seq) { return s.starts_with(seq) ? seq.size() : 0; };
    if (std::size_t n = is("\xC2\x85") + is("\xC2\xA0") + is("\xE1\x9A\x80") + is("\xE2\x80\xA8") + is("\xE2\x80\xA9")
            + is("\xE2\x80\xAF") + is("\xE2\x81\x9F") + is("\xE3\x80\x80")) {
        return n;
    }
    // U+2000..U+200A
    if (s.size() >= 3 && c == 0xE2 && static_cast<unsigned char>(s[1]) == 0x80) {
        unsigned char t = static_cast<unsigned char>(s[2]);
        if (t >= 0x80 && t <= 0x8A) return 3;
    }
    return 0;
}

// Length of the white-space character that ends `s`, or 0.
inline std::size_t SpaceBefore(std::string_view s)
{
    if (s.empty()) return 0;
    // Every space of more than one byte ends in a continuation byte.
    unsigned char last = static_cast<unsigned char>(s.back());
    if (last < 0x80) return IsAsciiSpace(last) ? 1 : 0;
    for (std::size_t n = 1; n <= 3 && n <= s.size(); ++n) {
        std::size_t len = SpaceAt(s.substr(s.size() - n));
        if (len == n) return n;
    }
    return 0;
}

inline std::string_view TrimSpace(std::string_view s)
{
    auto plain
        = [](char c) { return static_cast<unsigned char>(c) < 0x80 && !IsAsciiSpace(static_cast<unsigned char>(c)); };
    if (s.empty() || (plain(s.front()) && plain(s.back()))) return s;
    while (std::size_t n = SpaceAt(s))
        s.remove_prefix(n);
    while (std::size_t n = SpaceBefore(s))
        s.remove_suffix(n);
    return s;
}

inline bool IsBlank(std::string_view s) { return TrimSpace(s).empty(); }

inline std::string_view TrimChar(std::string_view s, char c)
{
    while (!s.empty() && s.front() == c)
        s.remove_prefix(1);
    while (!s.empty() && s.back() == c)
        s.remove_suffix(1);
    return s;
}

// Whether `s` is the name `name`, a constant: written so that the compare of a known length
// compiles to a few loads, not a call.
inline bool Is(std::string_view s, std::string_view name)
{
    return s.size() == name.size() && std::memcmp(s.data(), name.data(), name.size()) == 0;
}

// Reads the attribute at p, in [p, end) that holds no white space at either end and is not
// empty, and moves p past it and the white space after it. The name is everything before "=",
// the value what lies from there through the second double quote, with double quotes trimmed.
// Returns why the attribute is malformed, or null. Clears `normal` unless the attribute is
// written name="value" with one blank before the next.
const char* ReadAttribute(
    const char*& p, const char* end, std::string_view& name, std::string_view& value, bool& normal);

// Reads into `tag` the tag whose "<" stands at input[lt] and whose ">" is input[gt], the first
// after it (npos: none in the input).
void ReadTagAt(std::string_view input, std::size_t lt, std::size_t gt, DocLoader::TagView& tag);

// Calls f for each blank-separated piece of a class value (empty pieces included).
template <class F> void ForEachPiece(std::string_view value, F&& f)
{
    for (;;) {
        const auto* blank = static_cast<const char*>(std::memchr(value.data(), ' ', value.size()));
        if (!blank) break;
        f(std::string_view(value.data(), static_cast<std::size_t>(blank - value.data())));
        value.remove_prefix(static_cast<std::size_t>(blank - value.data()) + 1);
    }
    f(value);
}

} // namespace DocText

// A tag as it stands in the text read: views into that text, nothing copied. What reading it
// found: no tag (`at` is npos), a malformed one (`fault` says why, `at` where its "<" stands), or
// a start tag with its name and attributes. The attributes are read once, as the tag is; what
// the converter asks of them (the first "href", the "class" values) is kept from that reading.
struct DocLoader::TagView {
    // The elements the converter descends into, and all the others.
    enum Element : std::uint8_t { Style, Paragraph, Span, Hyperlink, List, ListItem, Other };
    static constexpr int kElements = Other;

    std::size_t at = std::string_view::npos; // where its "<" stands
    const char* fault = nullptr;
    std::string_view name;
    std::string_view attributes; // the text after the name, trimmed; "" when it has none
    std::size_t length = 0; // of its normal form
    bool normal = true; // written in its normal form where it stands
    Element element = Other;
    bool hasHref = false;
    int classCount = 0; // "class" attributes
    std::string_view firstClass; // the value of the first of them, when there is one
    std::string_view href; // the value of the first "href", when there is one

    bool Exists() const { return at != std::string_view::npos && !fault; }
    template <class F> void ForEachAttribute(F&& f) const; // f(name, value) in source order
    template <class F> void ForEachClassName(F&& f) const; // see below
    std::string Text() const; // its normal form
};

template <class F> void DocLoader::TagView::ForEachAttribute(F&& f) const
{
    const char* p = attributes.data();
    const char* end = p + attributes.size();
    bool normalToo = true;
    while (p < end) {
        std::string_view n, v;
        if (DocText::ReadAttribute(p, end, n, v, normalToo)) return; // read once already: cannot fail
        f(n, v);
    }
}

// The class names of a tag: every "class" value in attribute order, split at every blank
// (empty names stay). Joined over a chain, outermost first, these are the chain's class names;
// a chain without any class has the one name "".
template <class F> void DocLoader::TagView::ForEachClassName(F&& f) const
{
    if (classCount == 1) {
        DocText::ForEachPiece(firstClass, f);
    } else if (classCount > 1) {
        ForEachAttribute([&](std::string_view n, std::string_view v) {
            if (n == Parameter::CLASS) DocText::ForEachPiece(v, f);
        });
    }
}
