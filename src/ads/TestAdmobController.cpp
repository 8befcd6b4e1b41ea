// The developer panel of the advertising.
#include "ads/TestAdmobController.h"

#include "ads/AdmobController.h"
#include "ads/AdmobRewardedAds.h"
#include "platform/log/Log.h"
#include "platform/scene/ComponentRegistry.h"

using namespace quill;

namespace Ads {

static const bool registeredTestAdmobController
    = RegisterComponent<TestAdmobController>("TestAdmobController", [](auto& t) {
          t.Field("btnShowAds", &TestAdmobController::btnShowAds);
          t.Field("btnShowAdsStart", &TestAdmobController::btnShowAdsStart);
          t.Field("btnShowReward", &TestAdmobController::btnShowReward);
      });

void TestAdmobController::OnEnable()
{
    // Dropping the old subscriptions first keeps a press from running its action twice after the
    // panel is enabled again.
    _buttons.Clear();
    // The handlers hold a handle instead of this, so a press that arrives after the component is
    // gone does nothing.
    Handle<TestAdmobController> self(this);
    // Ties one button to one member function; a button left unset in the scene is passed over, and
    // the others still work.
    auto wire = [&](Handle<Button>& button, void (TestAdmobController::*action)()) {
        if (Button* b = button.Get()) {
            b->onClick
                .Subscribe([self, action](const Unit&) {
                    if (TestAdmobController* me = self.Get()) (me->*action)();
                })
                .AddTo(_buttons);
        }
    };
    wire(btnShowAds, &TestAdmobController::ShowAds);
    wire(btnShowAdsStart, &TestAdmobController::ShowAdsStart);
    wire(btnShowReward, &TestAdmobController::ShowReward);
}

void TestAdmobController::ShowAds()
{
    // Without an ads controller in the scene the press is ignored.
    if (AdmobController* c = AdmobController::Instance()) c->Show(InterstitialType::Interstitial);
}

void TestAdmobController::ShowAdsStart()
{
    if (AdmobController* c = AdmobController::Instance()) c->Show(InterstitialType::InterstitialStart);
}

void TestAdmobController::ShowReward()
{
    AdmobRewardedAds* rewarded = AdmobRewardedAds::Instance();
    if (!rewarded) return;
    // The four handlers are told apart by position alone: any result, success, failure, skip.
    // Swapping two would compile and log the wrong outcome.
    rewarded->ShowRewardedVideo([] { Log::Info("RESULT: ANY"); }, [] { Log::Info("RESULT: SUCCESS"); },
        [] { Log::Info("RESULT: FAILED"); }, [] { Log::Info("RESULT: SKIP"); });
}

} // namespace Ads
