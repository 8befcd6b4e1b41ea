// Preference values as text: the one place that decides how a value is written out (log lines,
// the prefs command) and how a typed-in value is read back as an integer, a float or a text.
#pragma once

#include "platform/prefs/PrefsBackend.h"

#include <string>
#include <string_view>

namespace quill {

class PrefsText {
public:
    struct Parsed {
        PrefsValue value;
        std::string note; // why a number-like text stayed text ("does not fit ..."); else empty
    };

    // "5", "-7", "+12" -> integer when it fits 32 bits; "2.5", ".5", "1e3", "-4.0E-2" -> float
    // when finite and not underflowing; anything else -> text as given (also "nan", "inf", "0x1F",
    // " 5"). A whole number beyond 32 bits ("99999999999") stays text, exactly as typed, rather
    // than becoming a float that would silently change its digits.
    static Parsed ParseValue(std::string_view text);

    // Integers in decimal; floats in the shortest form that reads back to the same float, with
    // ".0" added to whole ones so that ParseValue(Format(v)) gives back v's type; text as is.
    static std::string Format(const PrefsValue& value);
    static std::string_view TypeName(const PrefsValue& value); // "int", "float", "text"

    // Key or text in double quotes, with backslash, quote and control characters escaped, so a
    // log line stays one line whatever the key holds.
    static std::string Quote(std::string_view text);
    // The same escaping without the quotes, for the tab-separated listing.
    static std::string Escape(std::string_view text);
};

} // namespace quill
