// GUILocalizationTool and its entries: every entry reads the global dictionary.
#include "localization/GUILocalizationTool.h"

#include "localization/DLocalizationManager.h"
#include "platform/scene/ComponentRegistry.h"

using namespace quill;

namespace DTools {

// An entry whose label is gone (or was never set) is skipped; the dictionary is asked all the
// same, so a missing key still logs.
void LocalizedText::Localize()
{
    std::string t = DLocalizationManager::Instance().GetLocalText(key);
    if (Label* l = text.Get()) l->SetText(std::move(t));
}

void LocalizedTextMP::Localize()
{
    std::string t = DLocalizationManager::Instance().GetLocalText(key);
    if (RichLabel* l = text.Get()) l->SetText(std::move(t));
}

void GUILocalizationTool::Localize()
{
    for (LocalizedText& e : localizedTexts)
        e.Localize();
    for (LocalizedTextMP& e : localizedTextMPs)
        e.Localize();
}

static const bool registeredGUILocalizationTool = [] {
    RegisterRecord<LocalizedText>("LocalizedText", [](auto& t) {
        t.Field("key", &LocalizedText::key);
        t.Field("text", &LocalizedText::text);
    });
    RegisterRecord<LocalizedTextMP>("LocalizedTextMP", [](auto& t) {
        t.Field("key", &LocalizedTextMP::key);
        t.Field("text", &LocalizedTextMP::text);
    });
    return RegisterComponent<GUILocalizationTool>("GUILocalizationTool", [](auto& t) {
        t.Field("localizedTexts", &GUILocalizationTool::localizedTexts);
        t.Field("localizedTextMPs", &GUILocalizationTool::localizedTextMPs);
    });
}();

} // namespace DTools
