// The local ad network behind the ads SDK: it fills banners, interstitials and rewarded videos
// as its settings say, and raises every ad event on a thread of its own.
//
// Supports: fill or no fill per kind, a load latency, show failures, the rewarded viewer
// (watches to the reward and closes, closes before the reward, or leaves it to the person), the
// video's length, an interstitial that closes by itself, one full-screen ad at a time, banners
// at the bottom with a height from the adaptive size. Does not: real ads, clicks through, ad
// refresh, several banners on screen at once (the newest one shows).
//
// Timing: every delay is measured on the engine's real-time clock. Attach(engine) pumps the
// network in each frame's Clock phase: the network's thread raises everything that fell due by
// that frame's real time while the main thread waits, so what the handlers post is drained in
// the same frame and a scripted run repeats exactly.
#pragma once

#include "platform/ads/AdNetwork.h"

#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <queue>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace quill {

class Engine;

enum class InterstitialOutcome { Fill, NoFill, Fail };
enum class RewardedOutcome { Manual, Watch, Skip, NoFill, Fail };

struct AdNetworkConfig {
    bool bannerFill = true;
    InterstitialOutcome interstitial = InterstitialOutcome::Fill;
    RewardedOutcome rewarded = RewardedOutcome::Manual;
    double latency = 0.3; // seconds from a load to its outcome
    double video = 5.0; // length of a rewarded video
    double autoClose = 0.0; // an interstitial closes by itself after this; 0: the person closes it
};

// What the network has on screen, for whoever draws it.
struct AdScreen {
    bool banner = false; // a loaded banner that is not hidden
    AdSize bannerSize {};
    bool interstitial = false;
    bool rewarded = false;
    int fullScreenAd = 0;
    double shownAt = 0; // real time at which the full-screen ad was shown
    double video = 0; // length of the rewarded video on screen
    bool rewardEarned = false;
};

class LocalAdNetwork final : public AdNetwork {
public:
    static constexpr double MaxSeconds = 600; // bound of every time setting
    static constexpr size_t MaxSettingsLength = 1000;

    LocalAdNetwork(); // starts the network's thread
    ~LocalAdNetwork() override; // stops it; pending events are dropped; no longer current

    void Attach(Engine& engine); // pump in the engine's Clock phase (and detach when destroyed)
    void MakeCurrent() { AdNetwork::SetCurrent(this); }

    // Settings: words "banner=fill|nofill", "interstitial=fill|nofill|fail",
    // "rewarded=manual|watch|skip|nofill|fail", "latency=S", "video=S", "auto-close=S",
    // separated by blanks or commas; words not given keep their value. On an error nothing
    // changes and the error names the word.
    static std::string ParseSettings(std::string_view settings, AdNetworkConfig& config); // empty: fine
    std::string ApplySettings(std::string_view settings);
    void Configure(const AdNetworkConfig& config);
    AdNetworkConfig Config() const;
    static std::string Describe(const AdNetworkConfig& config); // as settings words

    // The person on the device.
    AdScreen Screen() const;
    bool UserClose(); // closes the full-screen ad on screen; false when there is none

    // Raises on the network's thread every event due by realTime, and returns once it has.
    void Pump(double realTime);

    long long EventsRaised() const { return _raised.load(); }
    std::thread::id ThreadId() const { return _thread.get_id(); }
    RequestConfiguration RequestConfig() const;
    int LoadsOf(AdKind kind) const; // loads asked for so far

    // AdNetwork
    void Initialize(std::function<void(const InitializationStatus&)> done) override;
    void InitializeMediationAdapter() override;
    void SetRequestConfiguration(const RequestConfiguration& configuration) override;
    AdSize AdaptiveBannerSize(int widthPixels, ScreenOrientation orientation) const override;
    int CreateAd(AdKind kind, const std::string& unitId, AdSize size, std::shared_ptr<AdEvents> events) override;
    void LoadAd(int ad, const AdRequest& request) override;
    bool IsLoaded(int ad) const override;
    void ShowAd(int ad) override;
    void SetBannerHidden(int ad, bool hidden) override;
    float BannerHeightInPixels(int ad) const override;
    void DestroyAd(int ad) override;

private:
    enum class AdState { New, Loading, Loaded, Failed, Showing, Closing, Closed };
    enum class Happening { InitDone, LoadDone, Opening, Reward, Closed };
    struct Ad {
        AdKind kind = AdKind::Banner;
        std::string unitId;
        AdSize size {};
        std::shared_ptr<AdEvents> events;
        AdState state = AdState::New;
        int generation = 0; // bumped by every load and show: what was due for an earlier one is dropped
        bool hidden = false;
        bool rewardEarned = false;
        double shownAt = 0, video = 0;
        long long loadedSerial = 0; // the newest loaded banner is the one on screen
    };
    struct Due {
        double at = 0;
        long long seq = 0;
        Happening what = Happening::InitDone;
        int ad = 0;
        int generation = 0;
        bool fill = true;
        std::function<void(const InitializationStatus&)> done {};
        bool operator>(const Due& o) const { return at != o.at ? at > o.at : seq > o.seq; }
    };

    void Schedule(Due due); // under the lock
    std::function<void()> Happen(const Due& due); // under the lock: the state change; returns the raise
    void Run();
    void RaiseDue(std::unique_lock<std::mutex>& lock); // every event due by _pumpUntil, raised
    static double Now();

    mutable std::mutex _mutex;
    std::condition_variable _wake, _done;
    std::priority_queue<Due, std::vector<Due>, std::greater<>> _due;
    std::map<int, Ad> _ads;
    AdNetworkConfig _config;
    RequestConfiguration _requestConfig;
    int _nextAd = 1;
    long long _nextSeq = 1;
    long long _loadedSerial = 0;
    int _onScreen = 0; // the full-screen ad showing or closing
    int _loads[3] = { 0, 0, 0 };
    double _pumpUntil = 0;
    bool _pumpAsked = false;
    bool _stopping = false;
    std::atomic<long long> _raised { 0 };
    Engine* _engine = nullptr;
    int _pumpCallback = 0;
    std::thread _thread;
};

} // namespace quill
