// The policy popup's view: picks the window for the orientation, styles it, fills its texts from
// the dictionary (the main text with the policy link placed as the language wants it), wires OK,
// and fades the popup in.
#pragma once

#include "localization/DTextSource.h"
#include "platform/device/Device.h"
#include "platform/scene/Component.h"
#include "platform/scene/Handle.h"
#include "platform/ui/FadeGroup.h"
#include "policy/PolicyViewStyle.h"
#include "policy/PolicyWindow.h"

#include <functional>
#include <map>
#include <string>

namespace PolicyPopup {

enum class PolicyViewOrientation { Landscape = 0, Portrait = 1 };

class PolicyView : public quill::Component {
public:
    static constexpr const char* DEFAULT_LANGUAGE_CODE = "EN";

    std::map<quill::SystemLanguage, std::string> _SystemLanguagesToCodes = DefaultLanguageCodes();
    std::string language; // picked at Init
    quill::Handle<PolicyWindow> windowLandscape;
    quill::Handle<PolicyWindow> windowPortrait;
    std::function<void()> OnUserAcceptsPolicy; // called when OK is pressed
    quill::Handle<PolicyWindow> window; // the one in use
    quill::Handle<quill::FadeGroup> transitionCanvas;
    float transitionsDuration = 0.5f;

    // Needs the chosen window with its three labels and its button (std::invalid_argument).
    void Init(PolicyViewOrientation orientation, const PolicyViewStyle& viewStyle, const std::string& urlLink,
        DTools::DTextSource& textSource);

    // The main text with the link: "KO" link, blank, text; "JP" link then text; else text, blank, link.
    static std::string MainText(
        const std::string& language, const std::string& urlLink, const std::string& text, const std::string& policy);
    static std::map<quill::SystemLanguage, std::string> DefaultLanguageCodes();

protected:
    void OnCreate() override { SetFrameUpdates(true); }
    void OnFrame() override; // the fade-in

private:
    quill::SubscriptionBag _okBag;
};

} // namespace PolicyPopup
