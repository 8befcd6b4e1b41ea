// The app's one advertising controller: starts the ads SDK, loads and shows paced interstitials,
// loads the banner and publishes its height, pauses and silences the game while a full-screen ad
// is on screen, and starts the rewarded video controller. Survives scene loads.
#pragma once

#include "ads/IDisableAdsListener.h"
#include "foundation/Singleton.h"
#include "platform/ads/BannerView.h"
#include "platform/ads/InterstitialAd.h"
#include "platform/scene/Component.h"

#include <cstdint>
#include <limits>
#include <memory>
#include <string>

namespace Ads {

enum class InterstitialType : int32_t {
    Interstitial = 0, // the regular paced one; loaded again after every close
    InterstitialStart = 1, // its own ad unit; loaded once per run
};

struct AdmobIdsProperty {
    std::string _bannerId;
    std::string _interId;
    std::string _startId;
    std::string _rewardId;

    const std::string& BannerId() const { return _bannerId; }
    const std::string& InterId() const { return _interId; }
    const std::string& StartId() const { return _startId; }
    const std::string& RewardId() const { return _rewardId; }
};

class AdmobController : public quill::Component, public IDisableAdsListener {
public:
    static AdmobController* Instance() { return _instance.Get(); } // none before the first one

    bool IsShowing() const { return _isShowing; }
    void SetIsShowing(bool showing); // also time scale 0/1 and listener volume 0/1
    float AdBannerHeight() const { return _adBannerHeight; } // the largest since the last reset to 0
    bool IsStartShow() const { return _isStartShow; }
    void SetIsStartShow(bool value) { _isStartShow = value; }

    void Show(InterstitialType interType); // paced; never blocks; std::out_of_range for an unknown type
    void SceneLoading(); // every second call asks for an interstitial
    void OnAdsDisabled() override; // RemoveAds
    void RemoveAds();
    void OnAnyVideoShown(); // closes the pacing window: 20 s of game time and two fresh presses
    static quill::AdRequest GetAdRequest() { return {}; }

    // Told the banner height in pixels each time the controller sets it (0: no banner).
    AtomicCallbackList<float> OnSetAdBannerHeight;

    // Scene settings.
    float _timeBetweenAds = 20.0f; // game seconds from the end of one full-screen ad to the next interstitial
    float _minDp = 50.0f; // nominal banner height in density-independent units
    AdmobIdsProperty _adnroidIds;

    // What tests and the test panel read.
    bool IsEnabled() const { return _isEnabled; }
    bool WaitingForTwoClicks() const { return _waitingForTwoClicks; }
    double LastShowingTime() const { return _lastShowingTime; }
    int LoadingsCount() const { return loadingsCount; }
    InterstitialType CurrentInterstitialType() const { return _currentInterstitialType; }
    const quill::BannerView* BannerView() const { return _adBannerView.get(); }
    const quill::InterstitialAd* InterstitialOf(InterstitialType interType) const;
    float NominalBannerPixels() const; // _minDp at the screen's dots per inch, halves to even

protected:
    void OnCreate() override;
    void OnFirstFrame() override;
    void OnDestroy() override;

    void SetAdBannerHeight(float value);

private:
    quill::Routine PreInit();
    quill::Routine Init();
    quill::Routine WaitClick();
    void SetTestDevices();
    void RequestBanner();
    void RequestInterstitial(InterstitialType interType);
    quill::InterstitialAd* GetInterstitial(InterstitialType interType);
    std::unique_ptr<quill::InterstitialAd>& Slot(InterstitialType interType);
    void HandleAdOpening();
    void HandleAdClosed();
    void ResetAdBlockFlag() { _waitingForTwoClicks = false; }

    static inline quill::Handle<AdmobController> _instance;

    bool _isStartShow = false;
    bool _isShowing = false;
    bool _isEnabled = true;
    bool _waitingForTwoClicks = false;
    bool _duplicate = false; // a second controller that removed itself
    float _adBannerHeight = 0;
    double _lastShowingTime = -std::numeric_limits<double>::infinity();
    std::string _bannerId, _interId, _startId, _rewardId;
    std::unique_ptr<quill::InterstitialAd> _interstitial, _interstitialStart;
    int _openingListener[2] = { 0, 0 }; // per slot: the listener ids, for unsubscribing
    int _closedListener[2] = { 0, 0 };
    InterstitialType _currentInterstitialType = InterstitialType::Interstitial;
    std::unique_ptr<quill::BannerView> _adBannerView;
    quill::RoutineHandle _waitingForClick;
    int32_t loadingsCount = 0;
};

} // namespace Ads
