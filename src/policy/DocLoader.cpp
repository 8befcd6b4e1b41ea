// The policy document converter. Sections:
//   1. text helpers (white space, characters)
//   2. Parameter and Tag; the tag reader
//   3. CssData: the style-sheet reader, decorations and bullet substitutes
//   4. the page index: where the body's tags stand
//   5. DocLoader: Init, the conversion levels, link colours and link areas
//
// The converter reads the page in place. One pass over the body finds every "<" and ">" and every
// end tag of the elements it descends into (PageIndex); the levels then walk the tags in
// document order through that index, each tag read as views into the page (TagView), so finding
// an element's end costs a step of a cursor, not a search, and nothing is copied but the text
// that goes out, into one buffer. The depth is small by construction: an element's content ends at
// the first end tag of its name, so no name occurs twice on a chain (at most ul > li > span > a),
// and the recursion cannot run deep whatever the page.
//
// Inputs outside the accepted subset, and what they give (one error line names the source and
// the line and column; the loader writes no other lines):
//   - no body div, no end tag for it or for the style element, a malformed first tag in the
//     body, or a page of more than 4 GiB (what the index addresses): Result false;
//   - a "<" without ">", an attribute without "=" or without both double quotes, a start tag not
//     found in its normal form, an element without its end tag: the conversion ends there and
//     keeps the text converted before (Result true);
//   - a style declaration without ":": skipped, with one line for all of them naming the first
//     (a blank one, as after a final ";", silently);
//   - a selector with ">" but no ":": its substitute is the whole element part, pseudo-class "";
//   - a converted text without a line feed: all of it is LoadedHeader, LoadedText is "";
//   - redirect notices that lead to a div already converted in this chain, or more than
//     MAX_REDIRECTS of them: Result false;
//   - more link colour tags in the text than link addresses (a page that spells the tag out in
//     character references), or an opening tag without a closing one: no area for those.
#include "policy/DocLoader.h"

#include "platform/log/Log.h"
#include "platform/scene/ComponentRegistry.h"
#include "policy/HtmlEntities.h"
#include "policy/HypertextContainer.h"
#include "policy/PolicyTextCache.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

const bool registered
    = quill::RegisterComponent<DocLoader>("DocLoader", [](auto& t) { t.Field("DIV_ID", &DocLoader::DIV_ID); });

// ---- 1. text helpers ----

bool IsAsciiSpace(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Length of the white-space character at the start of `s` (ASCII and the Unicode spaces), or 0.
std::size_t SpaceAt(std::string_view s)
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
std::size_t SpaceBefore(std::string_view s)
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

std::string_view TrimSpace(std::string_view s)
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

bool IsBlank(std::string_view s) { return TrimSpace(s).empty(); }

std::string_view TrimChar(std::string_view s, char c)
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

std::size_t HashOf(std::string_view s) { return std::hash<std::string_view> {}(s); }

// Position of the first `needle` (not empty) in text at or after `from`, or npos; like
// string_view::find, but it looks at the second byte before calling a compare.
std::size_t FindFrom(std::string_view text, std::size_t from, std::string_view needle)
{
    const char* base = text.data();
    const char* p = base + std::min(from, text.size());
    const char* end = base + text.size();
    while (static_cast<std::size_t>(end - p) >= needle.size()) {
        p = static_cast<const char*>(std::memchr(p, needle[0], static_cast<std::size_t>(end - p) - needle.size() + 1));
        if (!p) return std::string_view::npos;
        if ((needle.size() < 2 || p[1] == needle[1]) && std::memcmp(p, needle.data(), needle.size()) == 0) {
            return static_cast<std::size_t>(p - base);
        }
        ++p;
    }
    return std::string_view::npos;
}

// Number of characters in the UTF-8 text as the label counts them: one per well-formed sequence
// and one per byte that does not begin one (a stray continuation byte, a cut, overlong or
// surrogate sequence), so that link areas stay on their vertices in a page with bad bytes.
std::size_t CharactersIn(std::string_view s)
{
    std::size_t n = 0;
    std::size_t i = 0;
    for (;;) {
        // Runs of plain ASCII, eight bytes at a time.
        for (std::uint64_t w; i + 8 <= s.size(); i += 8, n += 8) {
            std::memcpy(&w, s.data() + i, 8);
            if (w & 0x8080808080808080ull) break;
        }
        if (i >= s.size()) return n;
        const auto b0 = static_cast<unsigned char>(s[i]);
        std::size_t length = b0 < 0x80 ? 1
            : (b0 & 0xE0) == 0xC0      ? 2
            : (b0 & 0xF0) == 0xE0      ? 3
            : (b0 & 0xF8) == 0xF0      ? 4
                                       : 0;
        bool ok = length > 0 && i + length <= s.size();
        char32_t cp = length == 1 ? b0 : length == 2 ? (b0 & 0x1F) : length == 3 ? (b0 & 0x0F) : (b0 & 0x07);
        for (std::size_t k = 1; ok && k < length; ++k) {
            const auto b = static_cast<unsigned char>(s[i + k]);
            ok = (b & 0xC0) == 0x80;
            cp = (cp << 6) | (b & 0x3F);
        }
        static constexpr char32_t minimum[5] = { 0, 0, 0x80, 0x800, 0x10000 };
        ok = ok && cp >= minimum[length] && cp <= 0x10FFFF && (cp < 0xD800 || cp > 0xDFFF);
        i += ok ? length : 1;
        ++n;
    }
}

} // namespace

// ---- 2. Parameter and Tag; the tag reader ----

DocLoader::Parameter DocLoader::Parameter::Create(std::string_view name, std::string_view value)
{
    return Parameter { std::string(name), std::string(value) };
}

const DocLoader::Parameter& DocLoader::Parameter::CssStyleParameter()
{
    static const Parameter css = Create(TYPE, "text/css");
    return css;
}

std::size_t DocLoader::Parameter::Hash() const { return HashOf(name) * 31 + HashOf(value); }

DocLoader::Tag DocLoader::Tag::Create(int startEnd01, std::string_view name, std::vector<Parameter> parameters)
{
    return Tag { startEnd01 == 1, std::string(name), std::move(parameters) };
}

std::string DocLoader::Tag::ToString() const
{
    std::string out;
    out.reserve(Length());
    out += TAG_OPEN;
    if (isEnd) out += TAG_SLASH;
    out += name;
    for (const Parameter& p : parameters) {
        out += SPACE;
        out += p.name;
        out += EQ;
        out += QUOTE;
        out += p.value;
        out += QUOTE;
    }
    out += TAG_CLOSE;
    return out;
}

std::size_t DocLoader::Tag::Length() const
{
    std::size_t n = 2 + (isEnd ? 1 : 0) + name.size();
    for (const Parameter& p : parameters)
        n += 4 + p.name.size() + p.value.size();
    return n;
}

std::size_t DocLoader::Tag::Hash() const
{
    std::size_t h = HashOf(name);
    return isEnd ? ~h : h;
}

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

namespace {

using TagView = DocLoader::TagView;

TagView::Element ElementOf(std::string_view name)
{
    switch (name.size()) {
    case 1:
        return name[0] == 'p' ? TagView::Paragraph : name[0] == 'a' ? TagView::Hyperlink : TagView::Other;
    case 2:
        return Is(name, DocLoader::Tag::LIST)     ? TagView::List
            : Is(name, DocLoader::Tag::LIST_ITEM) ? TagView::ListItem
                                                  : TagView::Other;
    case 4:
        return Is(name, DocLoader::Tag::SPAN) ? TagView::Span : TagView::Other;
    case 5:
        return Is(name, DocLoader::Tag::STYLE) ? TagView::Style : TagView::Other;
    default:
        return TagView::Other;
    }
}

// The first `c` in [p, end), or null. Attribute pieces are short: a loop finds them sooner than
// a call.
const char* FindChar(const char* p, const char* end, char c)
{
    for (; p < end; ++p) {
        if (*p == c) return p;
    }
    return nullptr;
}

// [p, end) without the white space at its start.
const char* SkipSpace(const char* p, const char* end)
{
    while (p < end) {
        const auto c = static_cast<unsigned char>(*p);
        if (c < 0x80 && !IsAsciiSpace(c)) break;
        const std::size_t n = SpaceAt(std::string_view(p, static_cast<std::size_t>(end - p)));
        if (n == 0) break;
        p += n;
    }
    return p;
}

// Reads the attribute at p, in [p, end) that holds no white space at either end and is not
// empty, and moves p past it and the white space after it. The name is everything before "=",
// the value what lies from there through the second double quote, with double quotes trimmed.
// Returns why the attribute is malformed, or null. Clears `normal` unless the attribute is
// written name="value" with one blank before the next.
const char* ReadAttribute(
    const char*& p, const char* end, std::string_view& name, std::string_view& value, bool& normal)
{
    const char* eq = FindChar(p, end, DocLoader::Tag::EQ);
    if (!eq) return "an attribute without '='";
    const char* q1 = FindChar(eq + 1, end, DocLoader::Tag::QUOTE);
    const auto* q2 = q1
        ? static_cast<const char*>(std::memchr(q1 + 1, DocLoader::Tag::QUOTE, static_cast<std::size_t>(end - q1 - 1)))
        : nullptr; // a value can be long: an address
    if (!q2) return "an attribute value without its two double quotes";
    name = std::string_view(p, static_cast<std::size_t>(eq - p));
    value = TrimChar(std::string_view(eq + 1, static_cast<std::size_t>(q2 - eq)), DocLoader::Tag::QUOTE);
    const char* after = q2 + 1;
    p = SkipSpace(after, end);
    normal = normal && q1 == eq + 1 && (after == end || (*after == DocLoader::Tag::SPACE && p == after + 1));
    return nullptr;
}

// Reads into `tag` the tag whose "<" stands at input[lt] and whose ">" is input[gt], the first
// after it (npos: none in the input).
void ReadTagAt(std::string_view input, std::size_t lt, std::size_t gt, TagView& tag)
{
    tag.at = lt;
    tag.classCount = 0;
    tag.hasHref = false;
    tag.attributes = {};
    tag.normal = true;
    if (gt == std::string_view::npos) {
        tag.fault = "a '<' without '>'";
        return;
    }
    tag.fault = nullptr;
    const char* open = input.data() + lt + 1;
    const char* close = input.data() + gt;
    const char* blank = FindChar(open, close, DocLoader::Tag::SPACE);
    if (!blank) {
        tag.name = std::string_view(open, static_cast<std::size_t>(close - open));
        tag.length = tag.name.size() + 2;
        tag.element = ElementOf(tag.name);
        return;
    }
    tag.name = std::string_view(open, static_cast<std::size_t>(blank - open));
    tag.element = ElementOf(tag.name);
    const std::string_view after(blank, static_cast<std::size_t>(close - blank));
    // Most tags have one blank, then a plain character, and end in one: then that blank is all
    // the white space to trim.
    auto plain
        = [](char c) { return static_cast<unsigned char>(c) < 0x80 && !IsAsciiSpace(static_cast<unsigned char>(c)); };
    const std::string_view rest
        = after.size() > 1 && plain(after[1]) && plain(after.back()) ? after.substr(1) : TrimSpace(after);
    tag.attributes = rest;
    tag.normal = !rest.empty() && rest.data() == blank + 1 && rest.size() == after.size() - 1;
    tag.length = 2 + tag.name.size();
    const char* p = rest.data();
    const char* end = p + rest.size();
    while (p < end) {
        std::string_view name, value;
        if ((tag.fault = ReadAttribute(p, end, name, value, tag.normal))) return;
        tag.length += 4 + name.size() + value.size();
        if (Is(name, DocLoader::Parameter::CLASS) && tag.classCount++ == 0) tag.firstClass = value;
        if (Is(name, DocLoader::Parameter::HREF) && !tag.hasHref) {
            tag.hasHref = true;
            tag.href = value;
        }
    }
}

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

} // namespace

template <class F> void DocLoader::TagView::ForEachAttribute(F&& f) const
{
    const char* p = attributes.data();
    const char* end = p + attributes.size();
    bool normalToo = true;
    while (p < end) {
        std::string_view n, v;
        if (ReadAttribute(p, end, n, v, normalToo)) return; // read once already: cannot fail
        f(n, v);
    }
}

// The class names of a tag: every "class" value in attribute order, split at every blank
// (empty names stay). Joined over a chain, outermost first, these are the chain's class names;
// a chain without any class has the one name "".
template <class F> void DocLoader::TagView::ForEachClassName(F&& f) const
{
    if (classCount == 1) {
        ForEachPiece(firstClass, f);
    } else if (classCount > 1) {
        ForEachAttribute([&](std::string_view n, std::string_view v) {
            if (n == Parameter::CLASS) ForEachPiece(v, f);
        });
    }
}

std::string DocLoader::TagView::Text() const
{
    std::string out;
    out.reserve(length);
    out += Tag::TAG_OPEN;
    out += name;
    ForEachAttribute([&](std::string_view n, std::string_view v) {
        out += Tag::SPACE;
        out += n;
        out += Tag::EQ;
        out += Tag::QUOTE;
        out += v;
        out += Tag::QUOTE;
    });
    out += Tag::TAG_CLOSE;
    return out;
}

std::optional<DocLoader::Tag> DocLoader::Tag::Next(std::string_view input) { return Read(input).tag; }

DocLoader::TagScan DocLoader::Tag::Read(std::string_view input)
{
    TagScan scan;
    std::size_t lt = input.find(TAG_OPEN);
    if (lt == std::string_view::npos) return scan;
    TagView view;
    ReadTagAt(input, lt, input.find(TAG_CLOSE, lt + 1), view);
    scan.at = lt;
    scan.fault = view.fault;
    if (view.fault) return scan;
    Tag tag { false, std::string(view.name), {} };
    view.ForEachAttribute(
        [&](std::string_view n, std::string_view v) { tag.parameters.push_back(Parameter::Create(n, v)); });
    scan.tag = std::move(tag);
    return scan;
}

// ---- 3. CssData ----

bool DocLoader::CssData::Unit::IsCorrect() const
{
    return name.find(BR_OPEN) == std::string::npos && name.find(BR_CLOSE) == std::string::npos;
}

std::optional<DocLoader::CssData::Unit> DocLoader::CssData::Unit::Next(
    std::string_view& rawText, std::vector<std::string_view>* skipped)
{
    std::size_t dot = rawText.find(DOT);
    if (dot == std::string_view::npos) return std::nullopt;
    std::size_t open = rawText.find(BR_OPEN, dot + 1);
    if (open == std::string_view::npos) return std::nullopt;
    std::size_t close = rawText.find(BR_CLOSE, open + 1);
    if (close == std::string_view::npos) return std::nullopt;

    Unit unit;
    std::string_view selector = rawText.substr(dot + 1, open - dot - 1);
    std::size_t ext = selector.find(NAME_EXT);
    if (ext != std::string_view::npos) {
        std::string_view after = selector.substr(ext + 1);
        std::size_t colon = after.find(COLON);
        if (colon == std::string_view::npos) {
            unit.substitute = Parameter::Create(after, ""); // no pseudo-class written
        } else {
            unit.substitute = Parameter::Create(after.substr(0, colon), after.substr(colon + 1));
        }
        unit.name = std::string(selector.substr(0, ext));
    } else {
        unit.name = std::string(selector);
    }

    std::string_view body = rawText.substr(open + 1, close - open - 1);
    for (;;) {
        std::size_t semi = body.find(SEMICOLON);
        std::string_view piece = body.substr(0, semi);
        std::size_t colon = piece.find(COLON);
        if (colon != std::string_view::npos) {
            unit.parameters.push_back(Parameter::Create(piece.substr(0, colon), piece.substr(colon + 1)));
        } else if (skipped && !IsBlank(piece)) {
            skipped->push_back(piece);
        }
        if (semi == std::string_view::npos) break;
        body.remove_prefix(semi + 1);
    }
    rawText.remove_prefix(close + 1);
    return unit;
}

DocLoader::CssData DocLoader::CssData::Parse(std::string_view rawText, std::vector<std::string_view>* skipped)
{
    CssData css;
    while (std::optional<Unit> unit = Unit::Next(rawText, skipped)) {
        if (!unit->IsCorrect()) continue;
        auto found = css._byName.find(unit->name);
        if (found == css._byName.end()) {
            css._byName.emplace(unit->name, css.units.size());
            css._declared.emplace_back(unit->parameters.begin(), unit->parameters.end());
            css.units.push_back(std::move(*unit));
            continue;
        }
        Unit& old = css.units[found->second];
        auto& declared = css._declared[found->second];
        if (!old.substitute) old.substitute = std::move(unit->substitute);
        for (Parameter& p : unit->parameters) {
            if (declared.insert(p).second) old.parameters.push_back(std::move(p));
        }
    }
    for (Unit& unit : css.units) {
        for (int i = static_cast<int>(unit.parameters.size()) - 1; i >= 0; --i) {
            const std::string& name = unit.parameters[static_cast<std::size_t>(i)].name;
            for (int d = 0; d < 2; ++d) {
                if (name == decorationNames[d]) unit.firstDecoration[d] = i;
            }
            if (name == SUBSTITUTE_PARAM_NAME) unit.firstContent = i;
        }
    }
    return css;
}

const DocLoader::CssData::Unit* DocLoader::CssData::Find(std::string_view name) const
{
    auto it = _byName.find(name);
    return it == _byName.end() ? nullptr : &units[it->second];
}

const DocLoader::Parameter* DocLoader::CssData::FirstDeclaration(
    const std::vector<std::string_view>& unitNames, Decoration d) const
{
    const int k = static_cast<int>(d);
    for (std::string_view name : unitNames) {
        const Unit* unit = Find(name);
        if (unit && unit->firstDecoration[k] >= 0)
            return &unit->parameters[static_cast<std::size_t>(unit->firstDecoration[k])];
    }
    return nullptr;
}

const DocLoader::CssData::Unit* DocLoader::CssData::LastSubstitute(
    const std::vector<std::string_view>& unitNames, std::string_view tagName) const
{
    for (auto it = unitNames.rbegin(); it != unitNames.rend(); ++it) {
        const Unit* unit = Find(*it);
        if (unit && unit->substitute && unit->substitute->name == tagName) return unit;
    }
    return nullptr;
}

std::vector<std::pair<std::string_view, std::string_view>> DocLoader::CssData::GetRighTextTags(
    const std::vector<std::string_view>& unitNames) const
{
    // The first declaration of a property decides, over all the units in name order.
    std::vector<std::pair<std::string_view, std::string_view>> pairs;
    for (int d = 0; d < 2; ++d) {
        const Parameter* first = FirstDeclaration(unitNames, static_cast<Decoration>(d));
        if (first && first->value == decorationValues[d]) pairs.push_back(decorationTags[d]);
    }
    return pairs;
}

std::string DocLoader::CssData::GetSubstitition(
    const std::vector<std::string_view>& unitNames, std::string_view tagName) const
{
    const Unit* last = LastSubstitute(unitNames, tagName);
    if (!last || last->firstContent < 0) return "";
    return last->parameters[static_cast<std::size_t>(last->firstContent)].value;
}

// ---- 4. the page index ----

namespace {

// Where '<' and '>' stand among 16 bytes: bit k of each mask for byte k.
struct Brackets {
    std::uint32_t open = 0, close = 0;
};

#if defined(__SSE2__)
Brackets BracketsIn(const char* p)
{
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    return { static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('<')))),
        static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('>')))) };
}
#else
// The same with plain integers, eight bytes at a time, for the targets without SSE2.
static_assert(std::endian::native == std::endian::little); // the first byte is the lowest
std::uint32_t BytesEqual(const char* p, char c)
{
    constexpr std::uint64_t ones = 0x0101010101010101ull, low7 = 0x7F7F7F7F7F7F7F7Full;
    std::uint32_t mask = 0;
    for (int half = 0; half < 2; ++half) {
        std::uint64_t w;
        std::memcpy(&w, p + 8 * half, 8);
        w ^= ones * static_cast<unsigned char>(c);
        const std::uint64_t zero = ~(((w & low7) + low7) | w | low7); // 0x80 where a byte is 0, exactly
        // Gathers the eight top bits into one byte, byte k's into bit k.
        mask |= static_cast<std::uint32_t>(((zero >> 7) * 0x0102040810204080ull) >> 56) << (8 * half);
    }
    return mask;
}
Brackets BracketsIn(const char* p) { return { BytesEqual(p, '<'), BytesEqual(p, '>') }; }
#endif

// Where the body's tags stand, found in one pass over it: every "<", every ">", and every end
// tag of the elements the converter descends into, by element. The conversion asks for places
// in document order, so each lookup moves a cursor forward; one behind its cursor searches from
// the start.
class PageIndex {
public:
    // A place in the page: 32 bits, half the memory of the lists, which matters once they outgrow
    // the cache; a page holds more than four gigabytes only if it was never read from a file.
    using Place = std::uint32_t;
    static constexpr std::size_t kMaxPage = UINT32_MAX;

    // Indexes `page` from `from` up to its first "</div>", and returns where that stands (npos:
    // there is none, and the whole rest is indexed).
    std::size_t Build(std::string_view page, std::size_t from);

    // The first "<" at or after `from` and before `limit`, or npos.
    std::size_t NextOpen(std::size_t from, std::size_t limit) { return Next(_opens, _openCursor, from, limit, 1); }
    // The first ">" at or after `from` and before `limit`, or npos.
    std::size_t NextClose(std::size_t from, std::size_t limit) { return Next(_closes, _closeCursor, from, limit, 1); }
    // The first end tag of `element` at or after `from` whose `length` bytes end by `limit`, or npos.
    std::size_t NextEnd(TagView::Element element, std::size_t from, std::size_t limit, std::size_t length)
    {
        return Next(_ends[element], _endCursor[element], from, limit, length);
    }

private:
    static std::size_t Next(
        const std::vector<Place>& places, std::size_t& cursor, std::size_t from, std::size_t limit, std::size_t length)
    {
        if (cursor > 0 && places[cursor - 1] >= from)
            cursor = static_cast<std::size_t>(std::lower_bound(places.begin(), places.end(), from) - places.begin());
        while (cursor < places.size() && places[cursor] < from)
            ++cursor;
        if (cursor == places.size() || places[cursor] + length > limit) return std::string_view::npos;
        return places[cursor];
    }

    std::vector<Place> _opens, _closes;
    std::size_t _openCursor = 0, _closeCursor = 0;
    std::vector<Place> _ends[TagView::kElements];
    std::size_t _endCursor[TagView::kElements] = {};
};

std::size_t PageIndex::Build(std::string_view page, std::size_t from)
{
    const char* base = page.data();
    const std::size_t size = page.size();
    _opens.reserve((size - from) / 24);
    _closes.reserve((size - from) / 24);
    // The element of the end tag at `at` ("</" there), when it is one looked for; `Other` for
    // one that is not; npos for the body's "</div>".
    auto endTag = [&](std::size_t at) -> int {
        const char* name = base + at + 2;
        const std::size_t room = size - at - 2; // bytes from the name on
        auto is = [&](std::string_view n) {
            return room > n.size() && name[n.size()] == DocLoader::Tag::TAG_CLOSE
                && std::memcmp(name, n.data(), n.size()) == 0;
        };
        switch (name[0]) {
        case 'd':
            return is(DocLoader::Tag::DIV) ? -1 : TagView::Other;
        case 'p':
            return is(DocLoader::Tag::PARAGRAPH) ? TagView::Paragraph : TagView::Other;
        case 'a':
            return is(DocLoader::Tag::HYPERLINK) ? TagView::Hyperlink : TagView::Other;
        case 's':
            return is(DocLoader::Tag::SPAN) ? TagView::Span
                : is(DocLoader::Tag::STYLE) ? TagView::Style
                                            : TagView::Other;
        case 'u':
            return is(DocLoader::Tag::LIST) ? TagView::List : TagView::Other;
        case 'l':
            return is(DocLoader::Tag::LIST_ITEM) ? TagView::ListItem : TagView::Other;
        default:
            return TagView::Other;
        }
    };
    char tail[16];
    for (std::size_t block = from; block < size; block += 16) {
        const char* bytes = base + block;
        if (size - block < 16) { // the last bytes, with zeros after them
            std::memset(tail, 0, sizeof tail);
            std::memcpy(tail, bytes, size - block);
            bytes = tail;
        }
        const Brackets found = BracketsIn(bytes);
        for (std::uint32_t m = found.close; m; m &= m - 1)
            _closes.push_back(static_cast<Place>(block + static_cast<std::size_t>(std::countr_zero(m))));
        for (std::uint32_t m = found.open; m; m &= m - 1) {
            const std::size_t at = block + static_cast<std::size_t>(std::countr_zero(m));
            if (at + 2 < size && base[at + 1] == DocLoader::Tag::TAG_SLASH) {
                const int element = endTag(at);
                if (element < 0) return at;
                if (element != TagView::Other) _ends[element].push_back(static_cast<Place>(at));
            }
            _opens.push_back(static_cast<Place>(at));
        }
    }
    return std::string_view::npos;
}

// What the class names of one tag select: the first declaration of each decoration, and the
// last unit with a bullet substitute for a list ("ul") and for a list item ("li").
struct ClassInfo {
    bool hasClass = false; // a class attribute (whose names may all be "")
    // Per decoration: -1 no declaration of its property, 0 the first one sets another value, 1 on.
    std::int8_t decoration[2] = { -1, -1 };
    const DocLoader::CssData::Unit* substitute[2] = { nullptr, nullptr };
};

// What the class names given by `forEachName` select in `css`.
template <class Names> ClassInfo Select(const DocLoader::CssData& css, Names&& forEachName)
{
    ClassInfo info;
    info.hasClass = true;
    forEachName([&](std::string_view name) {
        const DocLoader::CssData::Unit* unit = css.Find(name);
        if (!unit) return;
        for (int d = 0; d < 2; ++d) {
            if (info.decoration[d] < 0 && unit->firstDecoration[d] >= 0) {
                const std::string& value = unit->parameters[static_cast<std::size_t>(unit->firstDecoration[d])].value;
                info.decoration[d] = value == DocLoader::CssData::decorationValues[d] ? 1 : 0;
            }
        }
        if (unit->substitute) {
            if (unit->substitute->name == DocLoader::Tag::LIST) info.substitute[0] = unit;
            if (unit->substitute->name == DocLoader::Tag::LIST_ITEM) info.substitute[1] = unit;
        }
    });
    return info;
}

} // namespace

// What one conversion keeps while it walks the body: the index of its tags, and what each class
// value met selects (a page repeats a few class values on all its elements).
struct DocLoader::Walk {
    PageIndex index;
    struct Memo {
        std::string_view value;
        ClassInfo info;
    };
    std::array<Memo, 64> classes;
    std::array<bool, 64> known {};
    ClassInfo noClass; // what a chain without any class reads: the one class name ""
};

// ---- 5. DocLoader ----

// One enclosing tag with what its class names select, worked out once when it is entered, so
// that a leaf's decorations cost the depth of the chain, not the number of class names in it.
struct DocLoader::Level {
    const TagView* tag = nullptr; // read by the level that entered it, which outlives this one
    ClassInfo classes;
};

namespace {

// Replaces the two bullet escapes in place: each of seven bytes becomes a character of three, so
// the text only shrinks. The escapes cannot overlap, and neither replacement makes a new one.
void ReplaceBulletEscapes(std::string& text)
{
    char* const data = text.data();
    const std::size_t size = text.size();
    std::size_t read = text.find('\\');
    std::size_t write = read;
    while (read < size) {
        std::string_view rest(data + read, size - read);
        const bool round = rest.starts_with("\\0025cf");
        if (round || rest.starts_with("\\00208b")) {
            std::memcpy(data + write, round ? "\xE2\x97\x8F" : "\xE2\x82\x8B", 3); // U+25CF, U+208B
            write += 3;
            read += 7;
            continue;
        }
        std::size_t next = text.find('\\', read + 1);
        if (next == std::string::npos) next = size;
        std::memmove(data + write, data + read, next - read);
        write += next - read;
        read = next;
    }
    if (write < size) text.resize(write);
}

} // namespace

void DocLoader::Init(std::string url, quill::Color color, HypertextContainer* container)
{
    textUrl = std::move(url);
    hyperlinkColor = color;
    hrefContainer = container;
    if (!_following) _redirectedFrom.clear();
    if (m_Result == true) return;
    m_Result.reset();
    StartRoutine(MainRoutine());
}

quill::Routine DocLoader::MainRoutine()
{
    PolicyTextCache* cache = PolicyTextCache::Instance();
    if (cache && cache->HasData()) Parse(cache->textData, cache->Origin());
    co_await quill::NextFrame {};
}

void DocLoader::FollowRedirect(const std::string& divConverted)
{
    // The cached page stands for every address, so following a notice converts the same page
    // again at the div it names; a div met twice in one chain would repeat for ever.
    _redirectedFrom.push_back(divConverted);
    bool again = std::find(_redirectedFrom.begin(), _redirectedFrom.end(), DIV_ID) != _redirectedFrom.end();
    if (again || _redirectedFrom.size() > static_cast<std::size_t>(MAX_REDIRECTS)) {
        _failure = again ? _sourceName + ": the redirect notice leads back to <div id=\"" + DIV_ID + "\">"
                         : _sourceName + ": more than " + std::to_string(MAX_REDIRECTS)
                + " redirect notices in a row, the last to <div id=\"" + DIV_ID + "\">";
        quill::Log::Error("DocLoader: " + _failure + "; nothing converted");
        m_Result = false;
        return;
    }
    StopAllRoutines();
    _following = true;
    Init(redirectUrl, hyperlinkColor, hrefContainer.Get());
    _following = false;
}

void DocLoader::Parse(std::string_view htmlText, std::string_view sourceName)
{
    const std::string divConverted = DIV_ID;
    _document = htmlText;
    _sourceName = std::string(sourceName);
    _fault.reset();
    isRedirect = false;
    _failure.clear();
    auto report = [&](const char* outcome) {
        if (_fault) quill::Log::Error("DocLoader: " + *_fault + "; " + outcome);
    };
    auto fail = [&] {
        report("nothing converted");
        _failure = _fault ? *_fault : _sourceName + ": not converted";
        m_Result = false;
    };

    if (htmlText.size() > PageIndex::kMaxPage) {
        _fault = _sourceName + " is larger than " + std::to_string(PageIndex::kMaxPage)
            + " bytes, more than the converter reads";
        fail();
        return;
    }
    // The body: from the div's start tag, written exactly so, to the first </div> after it.
    const std::string div = Tag::Create(0, Tag::DIV, { Parameter::Create(Parameter::ID, DIV_ID) }).ToString();
    std::size_t start = FindFrom(htmlText, 0, div);
    if (start == std::string_view::npos) {
        _fault = _sourceName + " has no " + div; // no place to name
        fail();
        return;
    }
    auto walk = std::make_unique<Walk>();
    struct Restore {
        Walk*& walk;
        Walk* outer;
        ~Restore() { walk = outer; } // a redirect notice converts again inside this call
    } restore { _walk, std::exchange(_walk, walk.get()) };
    std::size_t close = walk->index.Build(htmlText, start + div.size());
    if (close == std::string_view::npos) {
        Fail(htmlText.substr(start), "the element " + div + " has no </div>");
        fail();
        return;
    }
    std::string_view body = htmlText.substr(start + div.size(), close - start - div.size());

    TagView first;
    NextTag(body, first);
    const Tag style = Tag::Create(0, Tag::STYLE, { Parameter::CssStyleParameter() });
    bool isStyle = first.Exists() && first.element == TagView::Style;
    if (isStyle) {
        int count = 0;
        first.ForEachAttribute([&](std::string_view name, std::string_view value) {
            isStyle = isStyle && count++ == 0 && name == style.parameters[0].name && value == style.parameters[0].value;
        });
        isStyle = isStyle && count == 1;
    }
    if (!isStyle) {
        if (_fault) {
            fail();
            return;
        }
        // A page of the accepted shape that is no policy page: no fault to log, but the reason is
        // kept for the tools, as the page's writer needs it.
        if (first.Exists()) {
            std::string seen = first.Text();
            if (seen.size() > 80) seen = seen.substr(0, 77) + "...";
            _failure = "the body begins with " + seen + ", not " + style.ToString() + " at "
                + PlaceOf(body.substr(first.at));
        } else {
            _failure = "the body at " + PlaceOf(body) + " holds no tag; it must begin with " + style.ToString();
        }
        m_Result = false;
        return;
    }
    std::optional<std::string_view> css = InsideTag(body, first);
    if (!css) {
        fail();
        return;
    }
    std::vector<std::string_view> skipped;
    cssData = CssData::Parse(*css, &skipped);
    walk->noClass = Select(cssData, [](auto&& f) { f(std::string_view()); });
    if (!skipped.empty()) {
        std::string more = skipped.size() > 1 ? " (and " + std::to_string(skipped.size() - 1) + " more)" : "";
        quill::Log::Error("DocLoader: the style declaration '" + std::string(TrimSpace(skipped.front())) + "' at "
            + PlaceOf(skipped.front()) + " has no ':'; skipped" + more);
    }
    hrefValues.clear();

    std::string converted = ParseLevelMain(body);
    report(isRedirect ? "the redirect notice is followed" : "the text before it is kept");
    if (isRedirect) {
        FollowRedirect(divConverted);
        return;
    }

    std::string text = HtmlEntities::Decode(converted);
    ReplaceBulletEscapes(text);
    std::size_t i = text.find(NEWLINE);
    std::string_view all = text;
    // Links whose colour tags begin on the header line are not in the body: their addresses
    // leave the queue first, so that each body link is matched with its own address.
    std::string_view header = all.substr(0, i);
    const std::string& open = OpenHrefColorTag();
    for (std::size_t at = FindFrom(header, 0, open); at != std::string_view::npos && !hrefValues.empty();
         at = FindFrom(header, at + open.size(), open))
        hrefValues.pop_front();
    m_LoadedHeader.assign(header);
    if (i == std::string::npos) {
        m_LoadedText.clear();
    } else {
        text.erase(0, i + 1);
        m_LoadedText = std::move(text);
    }
    FeedHyperText(m_LoadedText);
    m_Result = true;
}

void DocLoader::Fail(std::string_view at, std::string message)
{
    if (!_fault) _fault = message + " at " + PlaceOf(at);
}

std::string DocLoader::PlaceOf(std::string_view at) const
{
    std::size_t offset = 0;
    if (at.data() >= _document.data() && at.data() <= _document.data() + _document.size()) {
        offset = static_cast<std::size_t>(at.data() - _document.data());
    }
    int line = 1;
    std::size_t lineStart = 0;
    for (std::size_t k = 0; k < offset; ++k) {
        if (_document[k] == '\n') {
            ++line;
            lineStart = k + 1;
        }
    }
    return _sourceName + ":" + std::to_string(line) + ":"
        + std::to_string(CharactersIn(_document.substr(lineStart, offset - lineStart)) + 1);
}

void DocLoader::NextTag(std::string_view content, TagView& tag)
{
    const auto from = static_cast<std::size_t>(content.data() - _document.data());
    const std::size_t limit = from + content.size();
    const std::size_t lt = _walk->index.NextOpen(from, limit);
    if (lt == std::string_view::npos) {
        tag.at = lt;
        return;
    }
    const std::size_t gt = _walk->index.NextClose(lt + 1, limit);
    ReadTagAt(content, lt - from, gt == std::string_view::npos ? gt : gt - from, tag);
    if (tag.fault) Fail(content.substr(tag.at), std::string(tag.fault));
}

std::optional<std::string_view> DocLoader::InsideTag(std::string_view& content, const TagView& tag)
{
    // The tag just read normally stands in its normal form where it was read; otherwise its
    // element begins where that form is written next.
    std::size_t start = tag.at;
    if (!tag.normal) {
        const std::string text = tag.Text();
        start = FindFrom(content, tag.at, text);
        if (start == std::string_view::npos) {
            Fail(content.substr(tag.at), "the start tag " + text + " is not written so");
            return std::nullopt;
        }
    }
    start += tag.length;
    const auto base = static_cast<std::size_t>(content.data() - _document.data());
    const std::size_t endLength = tag.name.size() + 3;
    std::size_t close = _walk->index.NextEnd(tag.element, base + start, base + content.size(), endLength);
    if (close == std::string_view::npos) {
        Fail(content.substr(start - tag.length),
            "the element " + tag.Text() + " has no </" + std::string(tag.name) + ">");
        return std::nullopt;
    }
    close -= base;
    std::string_view inside = content.substr(start, close - start);
    content.remove_prefix(close + endLength);
    return inside;
}

std::string DocLoader::ParseLevelMain(std::string_view content)
{
    std::string result;
    result.reserve(content.size() / 2);
    isFirstLine = true;
    isRedirect = false;
    Chain parents;
    parents.reserve(8); // deeper chains cannot occur (see the top of the file)
    TagView tag;
    NextTag(content, tag);
    while (tag.Exists()) {
        parents.clear();
        parents.push_back(Enter(tag));
        if (tag.element == TagView::Paragraph) {
            std::optional<std::string_view> inner = InsideTag(content, tag);
            if (!inner) break;
            ParseParagraph(*inner, parents, result);
            result += NEWLINE;
        } else if (tag.element == TagView::List) {
            std::optional<std::string_view> inner = InsideTag(content, tag);
            if (!inner) break;
            ParseList(*inner, parents, result);
        } else {
            break; // an element outside the subset ends the document
        }
        if (_fault) break;
        isFirstLine = false;
        NextTag(content, tag);
        if (isRedirect) {
            // The paragraph after a redirect notice may name the div to read instead.
            if (tag.Exists() && tag.element == TagView::Paragraph) {
                std::optional<std::string_view> inner = InsideTag(content, tag);
                TagView span;
                if (inner) NextTag(*inner, span);
                if (span.Exists() && span.element == TagView::Span) {
                    std::optional<std::string_view> id = InsideTag(*inner, span);
                    if (id && !IsBlank(*id)) DIV_ID = std::string(*id);
                }
            }
            break;
        }
    }
    while (!result.empty() && result.back() == NEWLINE)
        result.pop_back();
    return result;
}

// Each level appends its text to `out`, the one text of the whole conversion.
void DocLoader::ParseParagraph(std::string_view content, Chain& parents, std::string& out)
{
    TagView tag;
    NextTag(content, tag);
    if (!tag.Exists()) {
        if (!_fault) DecorateByCss(content, parents, out);
        return;
    }
    while (tag.Exists()) {
        bool link = tag.element == TagView::Hyperlink;
        if (tag.element != TagView::Span && !link) return; // the rest of this element is dropped
        std::optional<std::string_view> inner = InsideTag(content, tag);
        if (!inner) return;
        // A link without an address is plain text.
        const std::optional<std::string_view> href = link && tag.hasHref ? std::optional(tag.href) : std::nullopt;
        const std::size_t mark = out.size();
        if (href && !isFirstLine) out += OpenHrefColorTag();
        parents.push_back(Enter(tag));
        ParseParagraph(*inner, parents, out);
        parents.pop_back();
        if (href) {
            if (isFirstLine) {
                // A link in the first element makes it a redirect notice: the link's text goes,
                // and so does the rest of this level.
                isRedirect = true;
                redirectUrl = HtmlEntities::DecodeAttribute(*href);
                out.resize(mark);
                return;
            }
            // The address the page means: its references decoded, as a browser reads the attribute.
            hrefValues.push_back(HtmlEntities::DecodeAttribute(*href));
            out += CloseHrefColorTag();
        }
        if (_fault) return;
        NextTag(content, tag);
    }
}

void DocLoader::ParseList(std::string_view content, Chain& parents, std::string& out)
{
    std::string_view bullet = TrimChar(CheckForSubstitution(parents), QUOTE);
    if (!bullet.empty()) {
        out += TAB;
        out += bullet;
    }
    TagView tag;
    NextTag(content, tag);
    if (!tag.Exists()) {
        if (!_fault) DecorateByCss(content, parents, out);
        return;
    }
    while (tag.Exists()) {
        bool item = tag.element == TagView::ListItem;
        if (!item && tag.element != TagView::Span) return;
        std::optional<std::string_view> inner = InsideTag(content, tag);
        if (!inner) return;
        parents.push_back(Enter(tag));
        if (item) {
            ParseList(*inner, parents, out);
            out += NEWLINE;
        } else {
            ParseParagraph(*inner, parents, out);
        }
        parents.pop_back();
        if (_fault) return;
        NextTag(content, tag);
    }
}

DocLoader::Level DocLoader::Enter(const TagView& tag) const
{
    Level level;
    level.tag = &tag;
    if (tag.classCount == 0) return level;
    auto select = [&] { return Select(cssData, [&](auto&& f) { tag.ForEachClassName(f); }); };
    if (tag.classCount > 1) {
        level.classes = select();
        return level;
    }
    // One class value: remembered by its text, in a table of a few slots.
    const std::string_view value = tag.firstClass;
    std::size_t slot = value.size();
    if (!value.empty())
        slot = slot * 31 + static_cast<unsigned char>(value.front()) * 7 + static_cast<unsigned char>(value.back());
    slot %= _walk->classes.size();
    Walk::Memo& memo = _walk->classes[slot];
    if (!_walk->known[slot] || memo.value != value) {
        memo.value = value;
        memo.info = select();
        _walk->known[slot] = true;
    }
    level.classes = memo.info;
    return level;
}

void DocLoader::DecorateByCss(std::string_view content, const Chain& parents, std::string& out) const
{
    // The decorations of the chain's class names, the first declaration of each property deciding.
    std::int8_t decoration[2] = { -1, -1 };
    bool anyClass = false;
    for (const Level& level : parents) {
        if (!level.classes.hasClass) continue;
        anyClass = true;
        for (int d = 0; d < 2; ++d)
            decoration[d] = decoration[d] < 0 ? level.classes.decoration[d] : decoration[d];
    }
    if (!anyClass) std::copy_n(_walk->noClass.decoration, 2, decoration);
    std::string_view opening[2], closing[2];
    int count = 0;
    for (int d = 0; d < 2; ++d) {
        if (decoration[d] != 1) continue;
        opening[count] = CssData::decorationTags[d].first;
        closing[count] = CssData::decorationTags[d].second;
        ++count;
    }
    // Each pair wraps what the pairs before it made: bold innermost.
    for (int i = count - 1; i >= 0; --i)
        out += opening[i];
    out += content;
    for (int i = 0; i < count; ++i)
        out += closing[i];
}

std::string_view DocLoader::CheckForSubstitution(const Chain& parents) const
{
    // Only lists ("ul") and list items ("li") ask.
    const TagView& inner = *parents.back().tag;
    const int slot = inner.element == TagView::List ? 0 : 1;
    const CssData::Unit* unit = nullptr;
    bool anyClass = false;
    // The last unit over the chain's class names: the innermost level that has one decides.
    for (auto it = parents.rbegin(); it != parents.rend() && !unit; ++it) {
        if (!it->classes.hasClass) continue;
        anyClass = true;
        unit = it->classes.substitute[slot];
    }
    if (!anyClass) unit = _walk->noClass.substitute[slot];
    if (!unit || unit->firstContent < 0) return {};
    return unit->parameters[static_cast<std::size_t>(unit->firstContent)].value;
}

const std::string& DocLoader::OpenHrefColorTag()
{
    if (!m_openHrefColorTag) {
        auto byte = [](float channel) {
            float c = std::isnan(channel) ? 0.0f : std::fmin(std::fmax(channel, 0.0f), 1.0f);
            return static_cast<unsigned>(std::nearbyint(c * 255.0f)); // ties to even
        };
        char hex[16];
        std::snprintf(hex, sizeof hex, "#%02X%02X%02X%02X", byte(hyperlinkColor.r), byte(hyperlinkColor.g),
            byte(hyperlinkColor.b), byte(hyperlinkColor.a));
        m_openHrefColorTag = std::string("<color=") + hex + ">";
    }
    return *m_openHrefColorTag;
}

const std::string& DocLoader::CloseHrefColorTag()
{
    if (!m_closeHrefColorTag) m_closeHrefColorTag = "</color>";
    return *m_closeHrefColorTag;
}

void DocLoader::FeedHyperText(std::string_view finalText)
{
    HypertextContainer* container = hrefContainer.Get();
    if (!container) return; // no container given, or its label is gone
    container->ResetHrefs();
    const std::string& open = OpenHrefColorTag();
    const std::string& close = CloseHrefColorTag();
    std::size_t counted = 0, characters = 0; // characters in finalText before byte `counted`
    auto characterAt = [&](std::size_t byte) {
        characters += CharactersIn(finalText.substr(counted, byte - counted));
        counted = byte;
        return static_cast<int>(characters);
    };
    std::size_t s = FindFrom(finalText, 0, open);
    while (s != std::string_view::npos && !hrefValues.empty()) {
        std::size_t c = FindFrom(finalText, s, close);
        if (c == std::string_view::npos) break;
        std::size_t e = c + close.size() - 1;
        int startIndex = characterAt(s);
        int endIndex = characterAt(e);
        container->AddHref(startIndex, endIndex, std::move(hrefValues.front()));
        hrefValues.pop_front();
        s = FindFrom(finalText, e, open);
    }
}

std::string DocLoader::ReplaceSpecialChars(std::string_view input)
{
    std::string out(input);
    ReplaceBulletEscapes(out);
    return out;
}
