// The ads and analytics services of the desktop host: the local ad network (attached to the
// engine, settings from --ads and the "ads" script command), what it shows drawn above the app
// (objects AdBanner, AdInterstitial, AdInterstitialClose, AdRewarded, AdRewardedClose), the
// analytics check's status (--analytics-status), --no-ads and the developer panel (--dev-panel).
#pragma once

#include "platform/ads/LocalAdNetwork.h"
#include "platform/scene/Handle.h"

#include <string>

namespace quill {

class Engine;
class HostOptions;
class Label;
class RectTransform;
class SceneObject;

class HostAds {
public:
    static constexpr float CloseDelay = 3.0f; // real seconds before an interstitial can be closed
    static constexpr const char* DevPanelName = "AdsDevPanel"; // the screens' panel --dev-panel shows

    HostAds(Engine& engine, const HostOptions& options); // before the first scene loads
    ~HostAds();
    HostAds(const HostAds&) = delete;
    HostAds& operator=(const HostAds&) = delete;

    LocalAdNetwork& Network() { return _network; }
    std::string ApplySettings(const std::string& settings) { return _network.ApplySettings(settings); }
    SceneObject* ShownBanner() const; // the stand-in banner while it shows, else none
    SceneObject* FullScreenAd() const; // the interstitial or rewarded video on screen, if any
    // The back key on a full-screen ad: an interstitial closes once its close button shows and
    // ignores it before; a rewarded video ignores it (its own close button ends it as a skip).
    void Back();

private:
    void BuildOverlay();
    void Update(); // each frame, before the layout pass: what the network shows, the dev panel

    Engine& _engine;
    LocalAdNetwork _network;
    bool _devPanel = false;
    int _devPanelScene = -1; // the scene in which the panel was last switched on
    int _updateCallback = 0;
    Handle<RectTransform> _bannerArt; // the banner's picture inside its strip
    Handle<RectTransform> _interstitialArt, _rewardedArt; // the full-screen ads' pictures, fitted whole
    Handle<SceneObject> _root, _banner, _interstitial, _interstitialClose, _interstitialWait, _rewarded, _rewardedClose;
    Handle<Label> _waitLabel, _countdown, _rewardTitle;
    Handle<RectTransform> _progress;
};

} // namespace quill
