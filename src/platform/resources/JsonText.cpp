// Writing JSON values with two-space indents and UTF-8 text as it is.
#include "platform/resources/JsonText.h"

#include <memory>

namespace quill {

namespace {

// The length of the well-formed UTF-8 sequence at s[i], or 0: no overlong forms, no surrogates,
// nothing past U+10FFFF.
std::size_t SequenceAt(std::string_view s, std::size_t i)
{
    const auto b0 = static_cast<unsigned char>(s[i]);
    if (b0 < 0x80) return 1;
    std::size_t n = 0;
    unsigned char lo = 0x80, hi = 0xBF; // the allowed range of the second byte
    // Bytes 80..BF only continue a sequence, C0 and C1 could only start overlong forms of ASCII,
    // and F5 and up would pass U+10FFFF, so they all fall through to 0.
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        n = 2;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        n = 3;
        // After E0, a second byte below A0 would encode less than U+0800, which fits in two bytes;
        // after ED, one above 9F would give a surrogate (U+D800 and up).
        if (b0 == 0xE0) lo = 0xA0;
        if (b0 == 0xED) hi = 0x9F;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        n = 4;
        // The same for four bytes: F0 needs 90 or more to reach U+10000, and F4 8F BF BF is
        // exactly U+10FFFF.
        if (b0 == 0xF0) lo = 0x90;
        if (b0 == 0xF4) hi = 0x8F;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the text is refused here, before the reads below could run
    // past it.
    if (i + n > s.size()) return 0;
    const auto b1 = static_cast<unsigned char>(s[i + 1]);
    if (b1 < lo || b1 > hi) return 0;
    for (std::size_t k = 2; k < n; ++k) {
        const auto b = static_cast<unsigned char>(s[i + k]);
        if (b < 0x80 || b > 0xBF) return 0;
    }
    return n;
}

bool IsValidUtf8(std::string_view s)
{
    for (std::size_t i = 0; i < s.size();) {
        const std::size_t n = SequenceAt(s, i);
        if (n == 0) return false;
        i += n;
    }
    return true;
}

// Texts that are not UTF-8 would make the output no JSON at all: each byte that begins no
// well-formed sequence becomes U+FFFD.
Json::Value WithValidText(const Json::Value& v)
{
    if (v.isString()) {
        const char* begin = nullptr;
        const char* end = nullptr;
        // The begin/end pair gives the full length, so a text with a zero byte inside is not cut
        // short.
        v.getString(&begin, &end);
        const std::string_view s(begin, static_cast<std::size_t>(end - begin));
        return Json::Value(ValidUtf8(s));
    }
    if (v.isArray()) {
        Json::Value out(Json::arrayValue);
        for (const Json::Value& item : v)
            out.append(WithValidText(item));
        return out;
    }
    if (v.isObject()) {
        // Names are repaired too, so two that differ only in bad bytes can become equal; the later
        // one then replaces the earlier.
        Json::Value out(Json::objectValue);
        for (auto it = v.begin(); it != v.end(); ++it)
            out[ValidUtf8(it.name())] = WithValidText(*it);
        return out;
    }
    return v;
}

// Walks the whole tree without copying and stops at the first bad text or member name.
bool AllValid(const Json::Value& v)
{
    if (v.isString()) {
        const char* begin = nullptr;
        const char* end = nullptr;
        v.getString(&begin, &end);
        return IsValidUtf8(std::string_view(begin, static_cast<std::size_t>(end - begin)));
    }
    if (v.isArray() || v.isObject()) {
        for (auto it = v.begin(); it != v.end(); ++it) {
            if (v.isObject() && !IsValidUtf8(it.name())) return false;
            if (!AllValid(*it)) return false;
        }
    }
    return true;
}

} // namespace

// For the bytes 61 E2 82 7A, "a" is copied, E2 fails because 7A is no continuation byte, 82 fails
// on its own, and "z" is copied: two U+FFFD between the letters.
std::string ValidUtf8(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t n = SequenceAt(text, i);
        if (n == 0) {
            out += "\xEF\xBF\xBD";
            // Skips one byte only, so a well-formed sequence starting right after the bad byte is
            // kept.
            ++i;
        } else {
            out.append(text.substr(i, n));
            i += n;
        }
    }
    return out;
}

void WritePrettyJson(const Json::Value& root, std::ostream& out)
{
    Json::StreamWriterBuilder writer;
    writer["indentation"] = "  ";
    writer["emitUTF8"] = true;
    std::unique_ptr<Json::StreamWriter> w(writer.newStreamWriter());
    // The repaired copy of the tree is built only when something in it needs repair.
    if (AllValid(root)) {
        w->write(root, &out);
    } else {
        w->write(WithValidText(root), &out);
    }
    out << "\n";
}

} // namespace quill
