// The in-code table of the short messages the app's own code shows or sends (toasts, the share
// text, the gallery folder name), in Russian and English, picked by the system language.
#pragma once

#include <array>
#include <string>
#include <string_view>

class LanguageController {
public:
    struct Trans {
        std::string code;
        std::array<std::string, 2> val; // [0] Russian, [1] English
    };

    // The text of the entry `s` in the device's language (Russian on a Russian device, English
    // on every other); a text that is no key comes back unchanged, so callers may pass any text.
    static std::string GetString(std::string_view s);

    static const std::array<Trans, 13>& Translations();
};
