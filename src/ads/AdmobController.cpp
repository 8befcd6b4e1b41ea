// Interstitial pacing, the banner and the SDK's start-up over the first frames.
#include "ads/AdmobController.h"

#include "ads/AdmobRewardedAds.h"
#include "ads/AdsStaticData.h"
#include "ads/OnMainThread.h"
#include "platform/ads/MobileAds.h"
#include "platform/audio/AudioListener.h"
#include "platform/device/Device.h"
#include "platform/device/Input.h"
#include "platform/log/Log.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/Engine.h"
#include "platform/time/Time.h"

#include <cmath>
#include <stdexcept>

using namespace quill;

namespace Ads {

static const bool registeredIds = RegisterRecord<AdmobIdsProperty>("AdmobIdsProperty", [](auto& r) {
    r.Field("_bannerId", &AdmobIdsProperty::_bannerId);
    r.Field("_interId", &AdmobIdsProperty::_interId);
    r.Field("_startId", &AdmobIdsProperty::_startId);
    r.Field("_rewardId", &AdmobIdsProperty::_rewardId);
});

static const bool registeredAdmobController = RegisterComponent<AdmobController>("AdmobController", [](auto& t) {
    t.Field("_timeBetweenAds", &AdmobController::_timeBetweenAds);
    t.Field("_minDp", &AdmobController::_minDp);
    t.Field("_adnroidIds", &AdmobController::_adnroidIds);
});

namespace {
// The devices that are always served test ads.
const char* const TestDeviceIds[13] = {
    "66937D5633CB2CE403C79F465283D044",
    "67C24F923CAF26D5AACA8374AED67045",
    "B9E3EE995353F34FBF7607E62148DF0E",
    "550021D4EDE30E8D20DE935D2D2EE1FE",
    "E8E30E9D7531F8431E5AAF079822EFF0",
    "18BFA6C143759834CEF507DF3CF5D704",
    "DE4F437A35557F7AE7065313924291BE",
    "201DA66759577CE563FFD8975923B784",
    "9181F7146F606F17BD783429EF4DD0A3",
    "0AEAE9401093AA98EB6B12E0EFFD58E2",
    "CFD79FDDBADB99C988E32D2715A42105",
    "86EA9528625B720A05C9AE470FCA5202",
    "6B600C7EAE84192E6AAE3B114B5A4A48",
};

int SlotIndex(InterstitialType interType)
{
    // The check runs before the number is used, so a value cast from outside the enum throws here
    // instead of indexing past the two-element listener arrays.
    int i = static_cast<int>(interType);
    if (i != 0 && i != 1) throw std::out_of_range("InterstitialType " + std::to_string(i) + " is out of range");
    return i;
}
} // namespace

// Start-up

void AdmobController::OnCreate()
{
    // A second controller removes itself, so that one instance survives scene loads and starts the
    // SDK. The _duplicate flag stops OnFirstFrame from starting PreInit if it still runs after
    // Destroy.
    AdmobController* live = _instance.Get();
    if (live && live != this) {
        _duplicate = true;
        Destroy(&Object());
        return;
    }
    _instance = Handle<AdmobController>(this);
    Engine::Current().KeepOnLoad(Object());
}

void AdmobController::OnFirstFrame()
{
    if (_duplicate) return;
    AdmobController* live = _instance.Get();
    if (live && live != this) {
        Destroy(&Object());
        return;
    }
    StartRoutine(PreInit());
}

void AdmobController::OnDestroy()
{
    // A controller that is gone is told nothing more by the ads-off switch.
    AdsStaticData::RemoveIDisableAdsListener(this);
}

Routine AdmobController::PreInit()
{
    co_await EndOfFrame {};
    // The unit ids are copied before Init starts because the requests in Init read these members.
    // The test device list is likewise set before the first request goes out.
    _bannerId = _adnroidIds.BannerId();
    _interId = _adnroidIds.InterId();
    _startId = _adnroidIds.StartId();
    _rewardId = _adnroidIds.RewardId();
    MobileAds::Initialize([](const InitializationStatus&) {});
    MobileAds::InitializeMediationAdapter();
    SetTestDevices();
    StartRoutine(Init());
    // If advertising was switched off before this registration, no call arrives here. Init and
    // Show cover that case by reading AdsDisabled() themselves.
    AdsStaticData::AddIDisableAdsListener(this);
}

Routine AdmobController::Init()
{
    co_await NextFrame {};
    // Both interstitials are requested even with ads off, since Show holds them back. Of the loads
    // started here, only the banner depends on the switch.
    RequestInterstitial(InterstitialType::Interstitial);
    RequestInterstitial(InterstitialType::InterstitialStart);
    if (!AdsStaticData::AdsDisabled()) RequestBanner();
    co_await NextFrame {};
    AdmobRewardedAds* rewarded = AdmobRewardedAds::Instance();
    if (!rewarded) {
        Log::Error("ADS: no AdmobRewardedAds in the scene; rewarded videos are off");
        co_return;
    }
    Handle<AdmobController> self(this);
    // AdmobRewardedAds runs this action only for a Finished video, so a skipped or failed one does
    // not restart the interstitial pacing.
    rewarded->Init(_rewardId, &AdmobController::GetAdRequest, [self] {
        if (AdmobController* c = self.Get()) c->OnAnyVideoShown();
    });
}

void AdmobController::SetTestDevices()
{
    RequestConfiguration configuration;
    configuration.testDeviceIds.assign(std::begin(TestDeviceIds), std::end(TestDeviceIds));
    MobileAds::SetRequestConfiguration(configuration);
}

// Showing and silencing

void AdmobController::SetIsShowing(bool showing)
{
    // Interstitials and rewarded videos share this switch. Closing sets time scale and volume to 1
    // outright; whatever they were before the ad is not kept.
    _isShowing = showing;
    Time::SetTimeScale(showing ? 0.0f : 1.0f);
    AudioListener::SetVolume(showing ? 0.0f : 1.0f);
}

void AdmobController::SetAdBannerHeight(float value)
{
    // The stored height only grows until a value of 0 or less resets it, while listeners hear the
    // value as it came: after 90 and then 60, AdBannerHeight() returns 90 but the last call
    // carried 60.
    _adBannerHeight = value > 0 ? std::max(_adBannerHeight, value) : 0.0f;
    if (OnSetAdBannerHeight.HasSubscribers()) OnSetAdBannerHeight.Invoke(value);
}

// With _minDp at 50, 320 dpi gives 50 * 320 / 160 = 100 pixels, and 420 dpi gives 131.25, rounded
// to 131.
float AdmobController::NominalBannerPixels() const { return std::nearbyint(_minDp * Device::Dpi() / 160.0f); }

// Banner

void AdmobController::RequestBanner()
{
    if (!_isEnabled) {
        Log::Error("ADS: Banner NOT REQUIRED (ads disabled).");
        return;
    }
    AdSize size = MobileAds::AnchoredAdaptiveBannerSize(Device::Orientation(), MobileAds::FullWidth);
    _adBannerView = std::make_unique<quill::BannerView>(_bannerId, size, AdPosition::Bottom);
    Handle<AdmobController> self(this);
    // The controller may be gone, or RemoveAds may have destroyed the banner, by the time this
    // runs. Without the checks a late load would publish a height again after the reset to 0.
    _adBannerView->OnBannerAdLoaded().Add(OnMainThread([self] {
        AdmobController* c = self.Get();
        if (!c || !c->_adBannerView || c->_adBannerView->IsDestroyed()) return;
        c->SetAdBannerHeight(c->_adBannerView->GetHeightInPixels());
        Log::Info("ADS: Banner LoadAd SUCCESS.");
    }));
    _adBannerView->OnBannerAdLoadFailed().Add(OnMainThread([self](const AdError& error) {
        if (self.Get()) Log::Error("ADS: Banner LoadAd FAILED: " + error.message);
    }));
    _adBannerView->LoadAd(GetAdRequest());
}

void AdmobController::RemoveAds()
{
    // Nothing in this class sets the flag back to true, so from here on Show returns early and
    // HandleAdClosed no longer reloads. Publishing 0 also clears the stored maximum height.
    _isEnabled = false;
    if (_adBannerView) {
        _adBannerView->Hide();
        _adBannerView->Destroy();
        SetAdBannerHeight(0);
    }
}

void AdmobController::OnAdsDisabled() { RemoveAds(); }

// Interstitials

std::unique_ptr<InterstitialAd>& AdmobController::Slot(InterstitialType interType)
{
    return SlotIndex(interType) == 0 ? _interstitial : _interstitialStart;
}

const InterstitialAd* AdmobController::InterstitialOf(InterstitialType interType) const
{
    return SlotIndex(interType) == 0 ? _interstitial.get() : _interstitialStart.get();
}

void AdmobController::RequestInterstitial(InterstitialType interType)
{
    const int index = SlotIndex(interType);
    std::string id;
    if (interType == InterstitialType::InterstitialStart) {
        // Without a start id the slot stays null, and a later Show of that type ends at its "not
        // yet loaded" message.
        if (_startId.empty()) return;
        id = _startId;
    } else {
        id = _interId;
    }
    std::unique_ptr<InterstitialAd>& slot = Slot(interType);
    // The slot is a reference to the member, so this assignment destroys the previous ad and its
    // listeners. The listener ids are therefore stored anew for each ad object.
    slot = std::make_unique<InterstitialAd>(id);
    slot->LoadAd(GetAdRequest());
    Handle<AdmobController> self(this);
    _openingListener[index] = slot->OnAdOpening().Add(OnMainThread([self] {
        if (AdmobController* c = self.Get()) c->HandleAdOpening();
    }));
    _closedListener[index] = slot->OnAdClosed().Add(OnMainThread([self] {
        if (AdmobController* c = self.Get()) c->HandleAdClosed();
    }));
}

InterstitialAd* AdmobController::GetInterstitial(InterstitialType interType)
{
    InterstitialAd* ad = Slot(interType).get();
    _currentInterstitialType = interType;
    return ad;
}

void AdmobController::Show(InterstitialType interType)
{
    InterstitialAd* ad = GetInterstitial(interType);
    _currentInterstitialType = interType;
    if (AdsStaticData::AdsDisabled()) _isEnabled = false;
    if (!_isEnabled) return;
    // The comparison is strict: with a last ad at 100 and 20 seconds between ads, a call at 120 is
    // refused and one at 120.1 passes. The first show passes because _lastShowingTime starts at
    // minus infinity. Enough time alone is not sufficient; the two presses must have come as well.
    if (!(Time::GameTime() > _lastShowingTime + _timeBetweenAds) || _waitingForTwoClicks) return;
    if (!ad || !ad->IsLoaded()) {
        Log::Error("ADS: Start Interstitial is null or not yet loaded.");
        return;
    }
    Log::Info(
        std::string("ADS: Start Interstitial ") + (interType == InterstitialType::InterstitialStart ? "Start" : ""));
    try {
        ad->Show();
    } catch (const std::exception& e) {
        // A refused show must not escape into the screen change that asked for it.
        Log::Error(std::string("ADS: Start Interstitial FAILED: ") + e.what());
    }
}

void AdmobController::SceneLoading()
{
    // The counter starts at 0, so the first call only counts and the second, fourth and so on ask
    // for an ad. A refused Show still counts, so the next attempt comes two calls later.
    if (loadingsCount % 2 != 0) Show(InterstitialType::Interstitial);
    loadingsCount += 1;
}

void AdmobController::HandleAdOpening()
{
    const int index = SlotIndex(_currentInterstitialType);
    if (InterstitialAd* ad = Slot(_currentInterstitialType).get()) ad->OnAdOpening().Remove(_openingListener[index]);
    SetIsShowing(true);
}

void AdmobController::HandleAdClosed()
{
    if (_isEnabled) {
        const int index = SlotIndex(_currentInterstitialType);
        if (InterstitialAd* ad = Slot(_currentInterstitialType).get()) ad->OnAdClosed().Remove(_closedListener[index]);
        if (_currentInterstitialType == InterstitialType::Interstitial)
            RequestInterstitial(InterstitialType::Interstitial);
    }
    // Switched off while the ad was on screen: no reload, but the game still comes back, or it
    // would stay paused and silent for the rest of the run.
    SetIsShowing(false);
    // Pacing is measured from the close, not from the opening, so the time spent watching does not
    // shorten the gap.
    OnAnyVideoShown();
}

// Pacing

void AdmobController::OnAnyVideoShown()
{
    _lastShowingTime = Time::GameTime();
    _waitingForTwoClicks = true;
    // A wait left over from an earlier video may already have counted one press. Left running, it
    // would clear the flag after a single press following the new video.
    _waitingForClick.Stop();
    _waitingForClick = StartRoutine(WaitClick());
}

Routine AdmobController::WaitClick()
{
    co_await WaitUntil { [] { return Input::PointerWentDown(); } };
    // These two waits leave the frame of the first press, so that the second WaitUntil cannot be
    // satisfied by the same press.
    co_await EndOfFrame {};
    co_await NextFrame {};
    co_await WaitUntil { [] { return Input::PointerWentDown(); } };
    ResetAdBlockFlag();
}

} // namespace Ads
