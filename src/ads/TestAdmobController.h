// The developer panel's buttons: a paced interstitial, the start interstitial and a rewarded
// video whose result is logged. Buttons set in the scene are wired when it is enabled.
#pragma once

#include "platform/reactive/Subscription.h"
#include "platform/scene/Component.h"
#include "platform/ui/Button.h"

namespace Ads {

class TestAdmobController : public quill::Component {
public:
    quill::Handle<quill::Button> btnShowAds;
    quill::Handle<quill::Button> btnShowAdsStart;
    quill::Handle<quill::Button> btnShowReward;

    void ShowAds(); // Show(Interstitial)
    void ShowAdsStart(); // Show(InterstitialStart)
    void ShowReward(); // logs "RESULT: ANY", then "RESULT: SUCCESS", "RESULT: FAILED" or "RESULT: SKIP"

protected:
    void OnEnable() override;
    void OnDisable() override { _buttons.Clear(); }

private:
    quill::SubscriptionBag _buttons;
};

} // namespace Ads
