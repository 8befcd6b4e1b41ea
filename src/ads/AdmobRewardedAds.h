// Keeps one rewarded video loaded, shows it on request and reports how the viewing ended:
// watched to the reward (Finished), closed before it (Skipped), or not shown at all (Failed).
#pragma once

#include "platform/ads/RewardedAd.h"
#include "platform/scene/Component.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace Ads {

enum class ShowResult : int32_t { Failed = 0, Skipped = 1, Finished = 2 };

class AdmobRewardedAds : public quill::Component {
public:
    // The live one, or the first active one in the scene (then remembered); none when there is none.
    static AdmobRewardedAds* Instance();

    // Once: a second call changes nothing, not even the finished action.
    void Init(std::string rewardId, std::function<quill::AdRequest()> FuncAdRequest, std::function<void()> showResult);
    bool IncentivizedAvailable() const; // a video is loaded
    // Exactly one outcome action runs per accepted show, after onAnyResult; a show that cannot
    // start reports Failed inside the call; a show while one is pending does nothing at all.
    void ShowRewardedVideo(std::function<void()> onAnyResult = {}, std::function<void()> onSuccess = {},
        std::function<void()> onFailed = {}, std::function<void()> onSkipped = {});

    // Scene settings: keys of the message table shown as toasts; empty: no toast.
    std::string _msgSkipped;
    std::string _msgError;

    // What tests read.
    bool VideoIsRequested() const { return _videoIsRequested; }
    bool ReloadPending() const { return _rewardAdsActionDelayedRoutine.IsRunning(); }
    const quill::RewardedAd* Video() const { return _rewardBasedVideo.get(); }

protected:
    void OnDestroy() override;

private:
    void RequestRewardBasedVideo();
    void CreateAdObject();
    bool ShowReward(std::function<void(ShowResult)> callback);
    void HandleRewardBasedVideoLoaded() { }
    void HandleRewardBasedVideoFailedToLoad();
    void HandleRewardBasedVideoOpened() { _wasCurrentVideoRewarded = false; }
    void HandleRewardBasedVideoRewarded() { _wasCurrentVideoRewarded = true; }
    void HandleRewardBasedVideoClosed();
    quill::Routine DelayedRewardAdsAction(float timeDelay);
    quill::Routine DeferredRewardAdsHandler();
    void ShowNotification(const std::string& notificationText);

    static inline quill::Handle<AdmobRewardedAds> _instance;

    bool _wasCurrentVideoRewarded = false;
    bool _videoIsRequested = false;
    std::string _rewardId;
    std::function<quill::AdRequest()> GetAdRequest;
    std::unique_ptr<quill::RewardedAd> _rewardBasedVideo;
    quill::RoutineHandle _rewardAdsActionDelayedRoutine;
    std::function<void(ShowResult)> _callback;
    std::function<void()> _success;
};

} // namespace Ads
