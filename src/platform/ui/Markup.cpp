// The markup scanner: one pass over the code points, a tag is recognised only when its whole
// text between '<' and '>' has one of the known shapes; everything else stays text.
#include "platform/ui/Markup.h"

#include <algorithm>
#include <cctype>

namespace quill {

namespace {

// Reads marked-up UTF-8 text and gives every code point its style, link and a flag telling whether
// it belongs to a tag. Parse() decodes the text, finds candidate tags between angle brackets, has
// Classify() name them, and updates the bold, italic, colour and link state that later characters
// receive. Characters of tags stay in the result, so its indices match the decoded source.
// StripTags() is built on the same pass and drops the flagged characters.
struct Decoded {
    std::vector<char32_t> codepoints;
    std::vector<std::uint32_t> offsets; // byte offset of each code point, plus one past the end
};

// Malformed input never fails: a bad byte becomes U+FFFD and the scan moves on by that one byte,
// so it always advances. The bytes C3 A9 3C give two code points and the offsets 0, 2, 3.
Decoded Decode(std::string_view s)
{
    Decoded d;
    d.codepoints.reserve(s.size());
    d.offsets.reserve(s.size() + 1);
    std::size_t i = 0;
    while (i < s.size()) {
        const auto b0 = static_cast<unsigned char>(s[i]);
        d.offsets.push_back(static_cast<std::uint32_t>(i));
        if (b0 < 0x80) {
            d.codepoints.push_back(b0);
            ++i;
            continue;
        }
        int length = 0;
        char32_t cp = 0;
        // The smallest value that needs this many bytes; anything lower is an overlong form, such
        // as C0 80 for zero, and is refused below.
        char32_t minimum = 0;
        if ((b0 & 0xE0) == 0xC0) {
            length = 2, cp = b0 & 0x1F, minimum = 0x80;
        } else if ((b0 & 0xF0) == 0xE0) {
            length = 3, cp = b0 & 0x0F, minimum = 0x800;
        } else if ((b0 & 0xF8) == 0xF0) {
            length = 4, cp = b0 & 0x07, minimum = 0x10000;
        }
        // The length is still 0 for a stray continuation byte or an impossible lead byte; the
        // second test catches a sequence cut off by the end of the text.
        bool ok = length > 0 && i + length <= s.size();
        for (int k = 1; ok && k < length; ++k) {
            const auto b = static_cast<unsigned char>(s[i + k]);
            if ((b & 0xC0) != 0x80)
                ok = false;
            else
                cp = (cp << 6) | (b & 0x3F);
        }
        // Surrogates and values above 10FFFF can be spelled in this bit pattern but are not valid
        // code points.
        if (ok && (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))) ok = false;
        if (ok) {
            d.codepoints.push_back(cp);
            i += length;
        } else {
            d.codepoints.push_back(0xFFFD);
            ++i;
        }
    }
    // The extra entry gives the last code point an end offset as well.
    d.offsets.push_back(static_cast<std::uint32_t>(s.size()));
    return d;
}

bool EqualsNoCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) return false;
    // Compares bytes, which suits the ASCII names used here. The casts matter because tolower is
    // undefined for negative char values.
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

bool StartsWithNoCase(std::string_view s, std::string_view prefix)
{
    return s.size() >= prefix.size() && EqualsNoCase(s.substr(0, prefix.size()), prefix);
}

std::string_view Unquote(std::string_view v)
{
    // Removes one matching pair only; the size test keeps a lone quote from counting as both ends.
    if (v.size() >= 2 && ((v.front() == '"' && v.back() == '"') || (v.front() == '\'' && v.back() == '\'')))
        return v.substr(1, v.size() - 2);
    return v;
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

struct NamedEntry {
    std::string_view name;
    Color color;
};

constexpr NamedEntry NamedColors[] = {
    { "black", { 0, 0, 0, 1 } },
    { "white", { 1, 1, 1, 1 } },
    { "red", { 1, 0, 0, 1 } },
    { "green", { 0, 1, 0, 1 } },
    { "blue", { 0, 0, 1, 1 } },
    { "yellow", { 1, 1, 0, 1 } },
    { "orange", { 1, 0.5f, 0, 1 } },
    { "purple", { 0.627f, 0.125f, 0.941f, 1 } },
    { "cyan", { 0, 1, 1, 1 } },
    { "magenta", { 1, 0, 1, 1 } },
    { "grey", { 0.5f, 0.5f, 0.5f, 1 } },
    { "gray", { 0.5f, 0.5f, 0.5f, 1 } },
};

enum class TagKind { None, BoldOn, BoldOff, ItalicOn, ItalicOff, ColorOn, ColorOff, LinkOn, LinkOff };

struct Tag {
    TagKind kind = TagKind::None;
    Color color;
    // A view into the parsed text, so it has to be copied before it is kept beyond that text.
    std::string_view link;
};

// Returns None for anything not recognised in full, and Parse() then leaves the brackets as
// visible text. The comparison is exact apart from case, so a body of "b" followed by a space is
// no tag. The link forms and the bare # colour count only when options.links is set.
Tag Classify(std::string_view body, MarkupOptions options)
{
    Tag tag;
    if (EqualsNoCase(body, "b"))
        tag.kind = TagKind::BoldOn;
    else if (EqualsNoCase(body, "/b"))
        tag.kind = TagKind::BoldOff;
    else if (EqualsNoCase(body, "i"))
        tag.kind = TagKind::ItalicOn;
    else if (EqualsNoCase(body, "/i"))
        tag.kind = TagKind::ItalicOff;
    else if (EqualsNoCase(body, "/color"))
        tag.kind = TagKind::ColorOff;
    else if (StartsWithNoCase(body, "color=")) {
        const auto value = Unquote(body.substr(6));
        auto color = value.starts_with('#') ? Markup::ParseHexColor(value) : Markup::NamedColor(value);
        // An unknown name or bad hex value leaves the kind at None, so the faulty tag is shown
        // rather than silently swallowed.
        if (color) {
            tag.kind = TagKind::ColorOn;
            tag.color = *color;
        }
    } else if (options.links && EqualsNoCase(body, "/link")) {
        tag.kind = TagKind::LinkOff;
    } else if (options.links && StartsWithNoCase(body, "link=")) {
        const auto id = Unquote(body.substr(5));
        if (!id.empty()) {
            tag.kind = TagKind::LinkOn;
            tag.link = id;
        }
    } else if (options.links && body.starts_with('#')) {
        if (auto color = Markup::ParseHexColor(body)) {
            tag.kind = TagKind::ColorOn;
            tag.color = *color;
        }
    }
    return tag;
}

} // namespace

std::optional<Color> Markup::ParseHexColor(std::string_view hex)
{
    // Lengths 7 and 9 leave whole pairs after the '#', so reading hex[i + 1] below stays in range.
    if (hex.empty() || hex[0] != '#' || (hex.size() != 7 && hex.size() != 9)) return std::nullopt;
    // Alpha keeps its 1 when only six digits are given: #FF8000 gives 1, 0.502, 0, 1.
    float channels[4] = { 1, 1, 1, 1 };
    for (std::size_t i = 1, c = 0; i < hex.size(); i += 2, ++c) {
        const int hi = HexDigit(hex[i]), lo = HexDigit(hex[i + 1]);
        if (hi < 0 || lo < 0) return std::nullopt;
        channels[c] = static_cast<float>(hi * 16 + lo) / 255.0f;
    }
    return Color { channels[0], channels[1], channels[2], channels[3] };
}

std::optional<Color> Markup::NamedColor(std::string_view name)
{
    for (const auto& entry : NamedColors)
        if (EqualsNoCase(entry.name, name)) return entry.color;
    return std::nullopt;
}

std::vector<char32_t> Markup::DecodeUtf8(std::string_view utf8) { return Decode(utf8).codepoints; }

std::string Markup::EncodeUtf8(char32_t cp)
{
    std::string out;
    // Values UTF-8 cannot carry are written as the replacement character, the same one decoding
    // uses.
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        // The lead byte holds the top bits and each following byte six more: 0xE9 becomes C3 A9.
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
    return out;
}

// Unbalanced tags are tolerated: a closing tag with nothing open still counts as markup but
// changes no state, and styles left open last to the end of the text.
MarkupText Markup::Parse(std::string_view utf8, MarkupOptions options)
{
    const Decoded d = Decode(utf8);
    const std::size_t n = d.codepoints.size();
    MarkupText out;
    out.chars.resize(n);

    // Index of the next '>' at or after each code point, found in one backward pass so that a
    // text full of unmatched '<' stays linear.
    std::vector<std::uint32_t> nextClose(n + 1, static_cast<std::uint32_t>(n));
    // Positions with no '>' ahead hold n, and the spare entry at n lets a '<' in the last place
    // look one further without a check.
    for (std::size_t i = n; i-- > 0;)
        nextClose[i] = d.codepoints[i] == U'>' ? static_cast<std::uint32_t>(i) : nextClose[i + 1];

    // Counters rather than flags, so nested tags work: after two opening bold tags, one closing
    // tag leaves the text bold.
    int bold = 0, italic = 0;
    std::vector<Color> colors;
    std::vector<int> linkStack;

    auto style = [&](MarkupChar& c) {
        c.bold = bold > 0;
        c.italic = italic > 0;
        c.hasColor = !colors.empty();
        // The innermost open colour wins; closing it brings back the one around it.
        if (c.hasColor) c.color = colors.back();
        c.link = linkStack.empty() ? -1 : linkStack.back();
    };

    std::size_t i = 0;
    while (i < n) {
        const char32_t cp = d.codepoints[i];
        if (cp == U'<') {
            const std::size_t close = nextClose[i + 1];
            // Rejects a missing '>', an overlong body and an empty "<>". A refused '<' is kept as
            // text and the scan moves on by one, so in "<x <b>" the first bracket stays visible
            // and the bold tag at index 3 is still found.
            if (close < n && close - i - 1 <= MaxTagLength && close > i + 1) {
                // Indices count code points while the view counts bytes, so the offsets translate
                // between them.
                const std::string_view body = utf8.substr(d.offsets[i + 1], d.offsets[close] - d.offsets[i + 1]);
                const Tag tag = Classify(body, options);
                if (tag.kind != TagKind::None) {
                    // The link ends on the character before its closing tag. This must happen
                    // while the link is still on the stack, as the switch below pops it.
                    if (tag.kind == TagKind::LinkOff && !linkStack.empty())
                        out.links[linkStack.back()].last = static_cast<int>(i) - 1;
                    // Tag characters are styled before the tag takes effect: an opening tag
                    // carries the surrounding style, a closing tag the style it ends.
                    for (std::size_t k = i; k <= close; ++k) {
                        out.chars[k].codepoint = d.codepoints[k];
                        out.chars[k].markup = true;
                        style(out.chars[k]);
                    }
                    switch (tag.kind) {
                    case TagKind::BoldOn:
                        ++bold;
                        break;
                    case TagKind::BoldOff:
                        bold = std::max(0, bold - 1);
                        break;
                    case TagKind::ItalicOn:
                        ++italic;
                        break;
                    case TagKind::ItalicOff:
                        italic = std::max(0, italic - 1);
                        break;
                    case TagKind::ColorOn:
                        colors.push_back(tag.color);
                        break;
                    case TagKind::ColorOff:
                        if (!colors.empty()) colors.pop_back();
                        break;
                    case TagKind::LinkOn:
                        // When the stack is full, the innermost link is ended just before this tag
                        // and gives up its place, so the number of open links stays bounded.
                        if (linkStack.size() == MaxOpenLinks) {
                            out.links[linkStack.back()].last = static_cast<int>(i) - 1;
                            linkStack.pop_back();
                        }
                        // The link starts right after its tag, and the -1 stands until an end is
                        // known. An empty link gets an end one below its start: an 8-character
                        // opening tag at index 0 gives start 8 and end 7.
                        out.links.push_back({ std::string(tag.link), static_cast<int>(close) + 1, -1 });
                        linkStack.push_back(static_cast<int>(out.links.size()) - 1);
                        break;
                    case TagKind::LinkOff:
                        if (!linkStack.empty()) linkStack.pop_back();
                        break;
                    case TagKind::None:
                        break;
                    }
                    i = close + 1;
                    continue;
                }
            }
        }
        out.chars[i].codepoint = cp;
        style(out.chars[i]);
        ++i;
    }
    for (int open : linkStack)
        out.links[open].last = static_cast<int>(n) - 1; // never closed: runs to the end
    return out;
}

// Writes the remaining characters anew instead of copying bytes, so malformed input comes out as
// U+FFFD. Tags that Parse() did not recognise stay in the text.
std::string Markup::StripTags(std::string_view utf8, MarkupOptions options)
{
    const MarkupText text = Parse(utf8, options);
    std::string out;
    out.reserve(utf8.size());
    for (const auto& c : text.chars)
        if (!c.markup) out += EncodeUtf8(c.codepoint);
    return out;
}

} // namespace quill
