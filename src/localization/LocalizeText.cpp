// LocalizeText: the Russian text into the plain label of its object.
#include "localization/LocalizeText.h"

#include "localization/DLanguage.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/ui/Label.h"
#include "platform/ui/RichLabel.h"

using namespace quill;

void LocalizeText::OnCreate()
{
    if (!DTools::DLanguage::IsRussian()) return;
    static const std::string marker = "[enter]";
    std::string text;
    size_t from = 0;
    // With "a[enter]b" the marker is found at 1: "a" and a line break are appended, from becomes
    // 8, and the append after the loop adds "b".
    for (size_t at; (at = text_ru.find(marker, from)) != std::string::npos; from = at + marker.size()) {
        text.append(text_ru, from, at - from);
        text += '\n';
    }
    text.append(text_ru, from, std::string::npos);
    for (Label* l : Object().GetComponents<Label>()) {
        // Rich labels are passed over; the first plain one takes the text. The return must follow,
        // because text has been moved from.
        if (!dynamic_cast<RichLabel*>(l)) {
            l->SetText(std::move(text));
            return;
        }
    }
}

static const bool registered
    = RegisterComponent<LocalizeText>("LocalizeText", [](auto& t) { t.Field("text_ru", &LocalizeText::text_ru); });
