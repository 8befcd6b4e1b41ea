// The app's current language, and the app's choice of recording for each clip it loads.
#include "localization/DLanguage.h"

#include "platform/audio/AudioClip.h"

#include <optional>

namespace DTools {

namespace {
std::optional<quill::SystemLanguage>& TheLanguage()
{
    static std::optional<quill::SystemLanguage> language;
    return language;
}
} // namespace

quill::SystemLanguage DLanguage::Current()
{
    std::optional<quill::SystemLanguage>& language = TheLanguage();
    if (!language) language = quill::Device::LanguageFromEnvironment();
    return *language;
}

void DLanguage::Set(quill::SystemLanguage language) { TheLanguage() = language; }

void DLanguage::Reset() { TheLanguage().reset(); }

std::string DLanguage::ClipVariant(std::string_view resourcePath)
{
    if (!IsRussian() || resourcePath.empty()) return {};
    const std::size_t slash = resourcePath.rfind('/');
    const std::size_t name = slash == std::string_view::npos ? 0 : slash + 1;
    return std::string(resourcePath.substr(0, name)) + "ru/" + std::string(resourcePath.substr(name));
}

// Every clip the app loads, from its scenes or its sound players, goes through the app's choice.
static const bool registeredDLanguage = (quill::AudioClip::SetVariantChooser(&DLanguage::ClipVariant), true);

} // namespace DTools
