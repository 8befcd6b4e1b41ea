// The app's language: the one its texts, labels, captions and recordings follow. It starts as
// the language of the device's locale and is set by the host (--lang, a script's "lang", the
// page's language). Main thread only.
#pragma once

#include "platform/device/Device.h"

#include <string>
#include <string_view>

namespace DTools {

class DLanguage {
public:
    static quill::SystemLanguage Current(); // the device's locale's until set
    static void Set(quill::SystemLanguage language);
    static void Reset(); // back to the device's locale's, read again at the next use
    // The play screens, the message table and the app's recordings know two languages:
    // Russian, and English for every other.
    static bool IsRussian() { return Current() == quill::SystemLanguage::Russian; }

    // The recording the app plays for a clip's resource path: while the language is Russian,
    // the one in a "ru" folder beside it ("sound/phrase_0" -> "sound/ru/phrase_0"), taken where
    // it exists; "" otherwise. The clips of scenes and sound players load through it.
    static std::string ClipVariant(std::string_view resourcePath);
};

} // namespace DTools
