// LocalizeText: the Russian text into the plain label of its object.
#include "localization/LocalizeText.h"

#include "platform/device/Device.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/ui/Label.h"
#include "platform/ui/RichLabel.h"

using namespace quill;

void LocalizeText::OnCreate()
{
    if (Device::Language() != SystemLanguage::Russian) return;
    std::string text = text_ru;
    static const std::string marker = "[enter]";
    for (size_t at = 0; (at = text.find(marker, at)) != std::string::npos; ++at)
        text.replace(at, marker.size(), "\n");
    for (Label* l : Object().GetComponents<Label>()) {
        if (!dynamic_cast<RichLabel*>(l)) {
            l->SetText(std::move(text));
            return;
        }
    }
}

static const bool registered
    = RegisterComponent<LocalizeText>("LocalizeText", [](auto& t) { t.Field("text_ru", &LocalizeText::text_ru); });
