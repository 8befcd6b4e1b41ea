// Formatting and parsing of preference values (see the header for the exact forms).
#include "platform/prefs/PrefsText.h"

#include <charconv>
#include <cstdio>

namespace quill {

namespace {

// Turns preference values into text and typed text back into values. ParseValue first lets ShapeOf
// judge the whole text by its form, and only a text shaped like a number reaches from_chars, so
// words such as "inf" stay text. Format writes floats so that their form still shows the type when
// read back. Quote builds on Escape.
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Skips a run of digits from i; returns how many there were.
size_t Digits(std::string_view s, size_t& i)
{
    size_t start = i;
    while (i < s.size() && IsDigit(s[i]))
        ++i;
    return i - start;
}

enum class NumberShape { None, Whole, Decimal };

// [+-] digits | [+-] (digits . digits* | . digits) [eE [+-] digits] | [+-] digits eE [+-] digits
NumberShape ShapeOf(std::string_view s)
{
    size_t i = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    // Traced for "-4.0E-2": the sign is skipped, one digit comes before the point and one after,
    // the exponent has one digit, and the end is reached, so it is Decimal.
    size_t intDigits = Digits(s, i);
    bool decimal = false;
    size_t fracDigits = 0;
    if (i < s.size() && s[i] == '.') {
        ++i;
        decimal = true;
        fracDigits = Digits(s, i);
    }
    // Rejects the empty text, a lone sign and a lone ".", so ParseValue may read text[0]
    // afterwards.
    if (intDigits + fracDigits == 0) return NumberShape::None;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
        if (Digits(s, i) == 0) return NumberShape::None;
        // An exponent alone makes a float: "1e3" is Decimal without a point.
        decimal = true;
    }
    // Leftover characters make it text: "0x1F" stops at the x.
    if (i != s.size()) return NumberShape::None;
    return decimal ? NumberShape::Decimal : NumberShape::Whole;
}

} // namespace

PrefsText::Parsed PrefsText::ParseValue(std::string_view text)
{
    NumberShape shape = ShapeOf(text);
    if (shape == NumberShape::None) return { std::string(text), {} };
    // from_chars takes no leading '+'.
    std::string_view digits = text[0] == '+' ? text.substr(1) : text;
    const char* end = digits.data() + digits.size();
    if (shape == NumberShape::Whole) {
        std::int32_t i = 0;
        auto [ptr, ec] = std::from_chars(digits.data(), end, i);
        // The shape is already known to be right, so only the range can fail: 2147483647 fits,
        // 2147483648 stays text.
        if (ec == std::errc() && ptr == end) return { i, {} };
        return { std::string(text), "does not fit a 32-bit integer" };
    }
    float f = 0.0f;
    auto [ptr, ec] = std::from_chars(digits.data(), end, f, std::chars_format::general);
    // "1e99" fails here as too large and "1e-99" as too small.
    if (ec == std::errc() && ptr == end && std::isfinite(f)) return { f, {} };
    return { std::string(text), "is out of the range of a 32-bit float" };
}

std::string PrefsText::Format(const PrefsValue& value)
{
    if (const auto* i = std::get_if<std::int32_t>(&value)) return std::to_string(*i);
    if (const auto* f = std::get_if<float>(&value)) {
        // Handled first because "inf" and "nan" hold neither "." nor "e" and would get ".0" added
        // below.
        if (!std::isfinite(*f)) return std::isnan(*f) ? "nan" : (*f > 0 ? "inf" : "-inf");
        char buf[64];
        auto [ptr, ec] = std::to_chars(buf, buf + sizeof buf, *f);
        std::string out(buf, ptr);
        // 3.0f comes out as "3" and becomes "3.0", or it would read back as an integer; "1e+20"
        // already reads as a float.
        if (out.find_first_of(".e") == std::string::npos) out += ".0";
        return out;
    }
    return std::get<std::string>(value);
}

std::string_view PrefsText::TypeName(const PrefsValue& value)
{
    // The indexes follow the order of the alternatives in PrefsValue; reordering those would
    // mislabel values.
    switch (value.index()) {
    case 0:
        return "int";
    case 1:
        return "float";
    default:
        return "text";
    }
}

std::string PrefsText::Escape(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        // Doubled, so that a typed backslash followed by t differs from an escaped tab.
        case '\\':
            out += "\\\\";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        default:
            // The cast keeps bytes from 0x80 up, as in UTF-8 text, from comparing as negative
            // where char is signed; they pass through unchanged.
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\x%02x", static_cast<unsigned char>(c));
                out += buf;
            } else {
                out += c;
            }
        }
    }
    return out;
}

std::string PrefsText::Quote(std::string_view text)
{
    std::string out = "\"";
    // Escaping comes first, else the backslash put before a quote would itself be doubled.
    for (char c : Escape(text)) {
        if (c == '"') out += '\\';
        out += c;
    }
    return out + "\"";
}

} // namespace quill
