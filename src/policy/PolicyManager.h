// The start-up gate: until the privacy policy has been accepted once, the policy popup shows and
// waits; OK stores the acceptance and loads the next scene of the build order, the back key
// quits without storing. Accepted already: the next scene is loaded as soon as this is created.
#pragma once

#include "localization/DTextSource.h"
#include "platform/scene/Component.h"
#include "platform/scene/Handle.h"
#include "policy/PolicyView.h"
#include "policy/PolicyViewStyle.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace PolicyPopup {

class PolicyManager : public quill::Component {
public:
    static constexpr const char* PREFS_KEY = "PrivacyPolicyAccepted";

    quill::Handle<DTools::DTextSource> textSource;
    quill::Handle<PolicyView> view;
    PolicyViewOrientation viewOrientation = PolicyViewOrientation::Portrait;
    std::string urlLink;
    PolicyTypeStyleEnum typeStyle = PolicyTypeStyleEnum::Dark;
    bool showOnIos = false; // false: the popup never shows and nothing is stored
    std::vector<std::shared_ptr<const PolicyViewStyle>> styles; // must not be empty
    std::optional<bool> m_isPolicyAccepted;

protected:
    void OnCreate() override;
    void OnFirstFrame() override;
    void OnFrame() override; // the back key

private:
    bool IsPolicyAccepted();
    void SetIsPolicyAccepted(bool value);
    void TryLoadNextScene();
    void AcceptPolicy();
};

} // namespace PolicyPopup
