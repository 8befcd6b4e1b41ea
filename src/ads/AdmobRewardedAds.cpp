// Rewarded videos: loading, the 2 s reload after a failure, showing and the result one frame
// after the close.
#include "ads/AdmobRewardedAds.h"

#include "ads/AdmobController.h"
#include "ads/OnMainThread.h"
#include "foundation/VToast.h"
#include "localization/LanguageController.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/Engine.h"

using namespace quill;

namespace Ads {

static const bool registeredAdmobRewardedAds = RegisterComponent<AdmobRewardedAds>("AdmobRewardedAds", [](auto& t) {
    t.Field("_msgSkipped", &AdmobRewardedAds::_msgSkipped);
    t.Field("_msgError", &AdmobRewardedAds::_msgError);
});

AdmobRewardedAds* AdmobRewardedAds::Instance()
{
    // The found object is remembered until it is gone. A failed search stores an empty handle, so
    // the next call searches again.
    if (AdmobRewardedAds* live = _instance.Get()) return live;
    Engine* engine = Engine::TryCurrent();
    if (!engine) return nullptr;
    AdmobRewardedAds* found = engine->FindObjectOfType<AdmobRewardedAds>();
    _instance = Handle<AdmobRewardedAds>(found);
    return found;
}

void AdmobRewardedAds::OnDestroy() { _rewardBasedVideo.reset(); }

void AdmobRewardedAds::Init(
    std::string rewardId, std::function<AdRequest()> FuncAdRequest, std::function<void()> showResult)
{
    // The ad object doubles as the "already initialised" mark: RequestRewardBasedVideo creates it,
    // and every later Init returns here.
    if (_rewardBasedVideo) return;
    _rewardId = std::move(rewardId);
    GetAdRequest = std::move(FuncAdRequest);
    RequestRewardBasedVideo();
    _success = std::move(showResult);
}

bool AdmobRewardedAds::IncentivizedAvailable() const { return _rewardBasedVideo && _rewardBasedVideo->IsLoaded(); }

// Loading

void AdmobRewardedAds::RequestRewardBasedVideo()
{
    CreateAdObject();
    _rewardBasedVideo->LoadAd(GetAdRequest ? GetAdRequest() : AdRequest {});
}

void AdmobRewardedAds::CreateAdObject()
{
    // Each load builds a new ad object, which replaces the old one along with its listeners, so
    // they have to be attached again every time.
    _rewardBasedVideo = std::make_unique<RewardedAd>(_rewardId);
    RewardedAd& ad = *_rewardBasedVideo;
    Handle<AdmobRewardedAds> self(this);
    ad.OnAdOpening().Add(OnMainThread([self] {
        AdmobRewardedAds* r = self.Get();
        if (!r) return;
        if (AdmobController* controller = AdmobController::Instance()) controller->SetIsShowing(true);
        r->HandleRewardBasedVideoOpened();
    }));
    ad.OnAdClosed().Add(OnMainThread([self] {
        AdmobRewardedAds* r = self.Get();
        if (!r) return;
        if (AdmobController* controller = AdmobController::Instance()) controller->SetIsShowing(false);
        r->HandleRewardBasedVideoClosed();
    }));
    ad.OnAdLoaded().Add(OnMainThread([self] {
        if (AdmobRewardedAds* r = self.Get()) r->HandleRewardBasedVideoLoaded();
    }));
    ad.OnAdFailedToLoad().Add(OnMainThread([self](const AdError&) {
        if (AdmobRewardedAds* r = self.Get()) r->HandleRewardBasedVideoFailedToLoad();
    }));
    ad.OnUserEarnedReward().Add(OnMainThread([self](const AdReward&) {
        if (AdmobRewardedAds* r = self.Get()) r->HandleRewardBasedVideoRewarded();
    }));
}

void AdmobRewardedAds::HandleRewardBasedVideoFailedToLoad()
{
    // One reload is pending at a time; failures reported while it waits are dropped rather than
    // queued as further loads.
    if (_rewardAdsActionDelayedRoutine.IsRunning()) return;
    _rewardAdsActionDelayedRoutine = StartRoutine(DelayedRewardAdsAction(2.0f));
}

Routine AdmobRewardedAds::DelayedRewardAdsAction(float timeDelay)
{
    co_await WaitRealSeconds { timeDelay }; // real time: it also runs while the game is paused
    RequestRewardBasedVideo();
}

// Showing

void AdmobRewardedAds::ShowRewardedVideo(std::function<void()> onAnyResult, std::function<void()> onSuccess,
    std::function<void()> onFailed, std::function<void()> onSkipped)
{
    if (_videoIsRequested) return;
    Handle<AdmobRewardedAds> self(this);
    // The handler holds the caller's actions by value and the component only through a handle. If
    // the component is gone, the caller still gets its outcome, but no toast appears and the
    // finished action from Init does not run.
    auto handler = [self, onAnyResult, onSuccess, onFailed, onSkipped](ShowResult r) {
        AdmobRewardedAds* me = self.Get();
        // Cleared before the caller's actions run; otherwise a new ShowRewardedVideo made from
        // inside one of them would be ignored as still pending.
        if (me) me->_videoIsRequested = false;
        if (onAnyResult) onAnyResult();
        switch (r) {
        case ShowResult::Failed:
            if (me && !me->_msgError.empty()) me->ShowNotification(me->_msgError);
            if (onFailed) onFailed();
            break;
        case ShowResult::Skipped:
            if (me && !me->_msgSkipped.empty()) me->ShowNotification(me->_msgSkipped);
            if (onSkipped) onSkipped();
            break;
        case ShowResult::Finished:
            if (onSuccess) onSuccess();
            if (me && me->_success) me->_success();
            break;
        }
    };
    _videoIsRequested = true;
    // ShowReward returns false when there is no ad, when it is not loaded or when Show throws. No
    // close event is relied on then, so the outcome is delivered right here.
    if (!ShowReward(handler)) handler(ShowResult::Failed);
}

bool AdmobRewardedAds::ShowReward(std::function<void(ShowResult)> callback)
{
    _callback = std::move(callback);
    if (!_rewardBasedVideo || !_rewardBasedVideo->IsLoaded()) return false;
    try {
        _rewardBasedVideo->Show();
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

void AdmobRewardedAds::HandleRewardBasedVideoClosed() { StartRoutine(DeferredRewardAdsHandler()); }

Routine AdmobRewardedAds::DeferredRewardAdsHandler()
{
    // The reward flag is read only after this frame, so a reward reported just after the close
    // still counts as Finished. The opening cleared the flag, so an earlier video's reward cannot
    // carry over.
    co_await NextFrame {};
    if (_callback) {
        auto callback = _callback; // the callback may start the next show, which replaces _callback
        callback(_wasCurrentVideoRewarded ? ShowResult::Finished : ShowResult::Skipped);
    }
    // Every close leads to a new load, whether the video was finished or skipped.
    RequestRewardBasedVideo();
}

void AdmobRewardedAds::ShowNotification(const std::string& notificationText)
{
    VToast::showEvent.OnNext(LanguageController::GetString(notificationText));
}

} // namespace Ads
