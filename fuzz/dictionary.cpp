// Fuzz target: the text dictionary's build from an XML resource and its look-ups. The input is
// the resource text; its last byte picks the language column, so resource files seed it as is.
#include "localization/DTextSource.h"
#include "platform/log/Log.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool quiet = (quill::Log::SetEchoToStderr(false), true);
    (void)quiet;
    if (size == 0) return 0;
    static const char* codes[] = { "EN", "RU", "DE", "PT", "JP", "CN", "KO", "" };
    DTools::DTextSource dictionary;
    dictionary.runtimeLanguageDefinition = false;
    dictionary.language = codes[data[size - 1] % 8];
    dictionary.InitFromText(std::string(reinterpret_cast<const char*>(data), size), "fuzz.xml");

    // Every loaded entry is found again by its own key, and by index.
    for (int i = -1; i <= dictionary.KeysTotal(); ++i)
        dictionary.GetLocalText(i);
    for (const auto& entry : dictionary.EntriesInLoadOrder()) {
        std::span<const std::string> parts = entry.key.Parts();
        std::vector<std::string> more(parts.begin() + 1, parts.end());
        if (dictionary.GetLocalText(parts.front(), more) != dictionary.TextOf(entry)) __builtin_trap();
    }
    dictionary.GetLocalText("header_text");
    dictionary.ChangeLanguage("RU");
    return 0;
}
