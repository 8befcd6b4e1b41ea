// The reference decoder. Named references take the longest name of the table that the text
// starts with (so "&notit;" reads as "¬it;", as browsers do); numeric references accept a
// missing ';' and map 0, surrogates, values past U+10FFFF and the C1 range as browsers do.
#include "policy/HtmlEntities.h"

#include "platform/ui/Markup.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace {

struct HtmlEntity {
    std::string_view name; // views, so that the search compares without measuring each name
    std::string_view text;
};

#include "policy/HtmlEntityTable.inc"

bool IsAlnum(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

int HexValue(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// What a numeric reference to `value` stands for.
std::uint32_t NumericCharacter(std::uint32_t value)
{
    // Code points 0x80..0x9F are read as the windows-1252 characters at those places.
    static constexpr std::uint16_t c1[32] = { 0x20AC, 0x81, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6,
        0x2030, 0x0160, 0x2039, 0x0152, 0x8D, 0x017D, 0x8F, 0x90, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013,
        0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x9D, 0x017E, 0x0178 };
    if (value == 0 || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0xFFFD;
    if (value >= 0x80 && value <= 0x9F) return c1[value - 0x80];
    return value;
}

// Reads a numeric reference at text[i] == '&', text[i + 1] == '#'. Returns the length read, or
// 0 when no digit follows (then it is no reference).
std::size_t ReadNumeric(std::string_view text, std::size_t i, std::string& out)
{
    std::size_t p = i + 2;
    bool hex = p < text.size() && (text[p] == 'x' || text[p] == 'X');
    if (hex) ++p;
    std::size_t digitsStart = p;
    std::uint32_t value = 0;
    for (; p < text.size(); ++p) {
        int d = hex ? HexValue(text[p]) : (text[p] >= '0' && text[p] <= '9' ? text[p] - '0' : -1);
        if (d < 0) break;
        // Saturate past the last code point; the value is then out of range anyway.
        value = value > 0x10FFFF ? value : value * (hex ? 16u : 10u) + static_cast<std::uint32_t>(d);
    }
    if (p == digitsStart) return 0;
    if (p < text.size() && text[p] == ';') ++p;
    out += quill::Markup::EncodeUtf8(static_cast<char32_t>(NumericCharacter(value)));
    return p - i;
}

// Reads a named reference at text[i] == '&'. Returns the length read, or 0.
std::size_t ReadNamed(std::string_view text, std::size_t i, std::string& out, bool inAttribute)
{
    std::size_t run = 0;
    while (i + 1 + run < text.size() && run < HTML_ENTITY_LONGEST_NAME && IsAlnum(text[i + 1 + run]))
        ++run;
    if (run == 0) return 0;
    bool semicolon = i + 1 + run < text.size() && text[i + 1 + run] == ';';
    std::string_view name = text.substr(i + 1, run + (semicolon ? 1 : 0));
    // The longest match: the whole run with its ';', then ever shorter prefixes (legacy names).
    for (std::size_t len = name.size(); len > 0; --len) {
        std::string_view found = HtmlEntities::Named(name.substr(0, len));
        if (!found.empty()) {
            const std::size_t next = i + 1 + len;
            if (inAttribute && name[len - 1] != ';' && next < text.size() && (text[next] == '=' || IsAlnum(text[next])))
                return 0;
            out += found;
            return 1 + len;
        }
    }
    return 0;
}

} // namespace

std::string_view HtmlEntities::Named(std::string_view name)
{
    if (name.empty()) return {};
    // The table is sorted by name: the names of one first byte stand together, found once.
    static const auto byFirstByte = [] {
        std::array<std::pair<int, int>, 256> ranges {};
        for (int i = HTML_ENTITY_COUNT - 1; i >= 0; --i) {
            auto& range = ranges[static_cast<unsigned char>(HTML_ENTITIES[i].name[0])];
            range.first = i;
            if (range.second == 0) range.second = i + 1;
        }
        return ranges;
    }();
    const auto [first, last] = byFirstByte[static_cast<unsigned char>(name[0])];
    const HtmlEntity* begin = HTML_ENTITIES + first;
    const HtmlEntity* end = HTML_ENTITIES + last;
    const HtmlEntity* it
        = std::lower_bound(begin, end, name, [](const HtmlEntity& e, std::string_view n) { return e.name < n; });
    if (it == end || it->name != name) return {};
    return it->text;
}

std::string HtmlEntities::Decode(std::string_view text) { return DecodeText(text, false); }

std::string HtmlEntities::DecodeAttribute(std::string_view value) { return DecodeText(value, true); }

std::string HtmlEntities::DecodeText(std::string_view text, bool inAttribute)
{
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        std::size_t amp = text.find('&', i);
        if (amp == std::string_view::npos) {
            out.append(text.substr(i));
            break;
        }
        out.append(text.substr(i, amp - i));
        std::size_t used = 0;
        if (amp + 1 < text.size() && text[amp + 1] == '#') {
            used = ReadNumeric(text, amp, out);
        } else {
            used = ReadNamed(text, amp, out, inAttribute);
        }
        if (used == 0) {
            out += '&';
            used = 1;
        }
        i = amp + used;
    }
    return out;
}
