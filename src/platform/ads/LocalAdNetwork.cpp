/*
 * Simulates an ad network with a table of ads and a queue of events ordered by due time. Loads and
 * shows change an ad's state and schedule what follows; Pump then has the due events taken,
 * applies each one's state change and calls its handlers. One mutex guards the table, the queue
 * and the settings, and it is released while a handler runs, so a handler may load or show ads. A
 * generation number per ad discards events left from an earlier load or show. Events are raised by
 * pumping alone, so an unattached network needs direct calls to Pump.
 */
#include "platform/ads/LocalAdNetwork.h"

#include "platform/dispatch/WorkerThreads.h"
#include "platform/log/Log.h"
#include "platform/scene/Engine.h"
#include "platform/time/Time.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <sstream>

namespace quill {

namespace {

// Absorbs rounding in sums of times: a load at 0.1 with latency 0.2 falls due at
// 0.30000000000000004, and without the tolerance a frame at 0.3 would leave it for the next one.
constexpr double Epsilon = 1e-9; // the engine's own tolerance for timed waits

const char* const SettingsHelp = "banner=fill|nofill, interstitial=fill|nofill|fail, "
                                 "rewarded=manual|watch|skip|nofill|fail, latency=S, video=S, auto-close=S";

// Leaves out untouched on failure, so the caller's value survives a bad word.
bool ParseSeconds(std::string_view text, double& out)
{
    double value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The end check rejects trailing text such as "3s", and isfinite is needed because from_chars
    // also accepts "inf" and "nan".
    if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) return false;
    if (value < 0 || value > LocalAdNetwork::MaxSeconds) return false;
    out = value;
    return true;
}

// A stream prints up to six significant digits without padding, so 0.3 gives "0.3" where
// std::to_string would give "0.300000".
std::string Seconds(double s)
{
    std::ostringstream out;
    out << s;
    return out.str();
}

} // namespace

LocalAdNetwork::LocalAdNetwork()
{
    // Started in the body, when every member is already constructed, because Run uses the mutex
    // and the conditions at once.
    if constexpr (WorkerThreads::Available) _thread = std::thread([this] { Run(); });
}

LocalAdNetwork::~LocalAdNetwork()
{
    if (AdNetwork::Current() == this) AdNetwork::SetCurrent(nullptr);
    // The callback captures this, so it has to go before the object does. The engine is touched
    // only while it is still the current one, since the stored pointer may outlive it.
    if (_engine && Engine::TryCurrent() == _engine) _engine->RemovePhaseCallback(_pumpCallback);
    {
        // The flag is set under the lock so that Run cannot test it, miss the change and then
        // sleep through the notification.
        std::lock_guard lock(_mutex);
        _stopping = true;
    }
    _wake.notify_all();
    if (_thread.joinable()) _thread.join();
}

void LocalAdNetwork::Attach(Engine& engine)
{
    // Attaching again moves the pump: the earlier callback is removed first, or a frame would pump
    // twice.
    if (_engine && Engine::TryCurrent() == _engine) _engine->RemovePhaseCallback(_pumpCallback);
    _engine = &engine;
    _pumpCallback = engine.AddPhaseCallback(FramePhase::Clock, [this] { Pump(Time::RealTime()); });
}

double LocalAdNetwork::Now() { return Time::RealTime(); }

// Settings

std::string LocalAdNetwork::ParseSettings(std::string_view settings, AdNetworkConfig& config)
{
    if (settings.size() > MaxSettingsLength)
        return "ads: the settings are longer than " + std::to_string(MaxSettingsLength) + " characters";
    // Words are applied to a copy that replaces config only after the last one has parsed.
    // "latency=1, video=x" therefore fails without changing the latency. When a key is repeated,
    // the last value wins.
    AdNetworkConfig next = config;
    size_t i = 0;
    int words = 0;
    while (i < settings.size()) {
        while (i < settings.size()
            && (settings[i] == ' ' || settings[i] == '\t' || settings[i] == ',' || settings[i] == '\n'))
            ++i;
        // Trailing separators end the scan here, before an empty word could be reported as an
        // error.
        if (i >= settings.size()) break;
        size_t end = i;
        while (end < settings.size() && settings[end] != ' ' && settings[end] != '\t' && settings[end] != ','
            && settings[end] != '\n')
            ++end;
        std::string_view word = settings.substr(i, end - i);
        i = end;
        ++words;
        // The split is at the first '=', so "banner=" has an empty value and is refused by the
        // banner branch, while a word with no '=' is refused outright.
        size_t eq = word.find('=');
        std::string_view key = eq == std::string_view::npos ? word : word.substr(0, eq);
        std::string_view value = eq == std::string_view::npos ? std::string_view {} : word.substr(eq + 1);
        std::string bad = "ads: '" + std::string(word) + "': ";
        if (eq == std::string_view::npos) return bad + "expected one of " + SettingsHelp;
        if (key == "banner") {
            if (value == "fill")
                next.bannerFill = true;
            else if (value == "nofill")
                next.bannerFill = false;
            else
                return bad + "banner takes fill or nofill";
        } else if (key == "interstitial") {
            if (value == "fill")
                next.interstitial = InterstitialOutcome::Fill;
            else if (value == "nofill")
                next.interstitial = InterstitialOutcome::NoFill;
            else if (value == "fail")
                next.interstitial = InterstitialOutcome::Fail;
            else
                return bad + "interstitial takes fill, nofill or fail";
        } else if (key == "rewarded") {
            if (value == "manual")
                next.rewarded = RewardedOutcome::Manual;
            else if (value == "watch")
                next.rewarded = RewardedOutcome::Watch;
            else if (value == "skip")
                next.rewarded = RewardedOutcome::Skip;
            else if (value == "nofill")
                next.rewarded = RewardedOutcome::NoFill;
            else if (value == "fail")
                next.rewarded = RewardedOutcome::Fail;
            else
                return bad + "rewarded takes manual, watch, skip, nofill or fail";
        } else if (key == "latency" || key == "video" || key == "auto-close") {
            double seconds = 0;
            if (!ParseSeconds(value, seconds))
                return bad + std::string(key) + " takes seconds from 0 to " + Seconds(MaxSeconds);
            if (key == "latency")
                next.latency = seconds;
            else if (key == "video")
                next.video = seconds;
            else
                next.autoClose = seconds;
        } else {
            return bad + "expected one of " + SettingsHelp;
        }
    }
    // Empty or separator-only text is an error, not a request to keep everything.
    if (words == 0) return "ads: no settings given; expected words of " + std::string(SettingsHelp);
    config = next;
    return {};
}

std::string LocalAdNetwork::ApplySettings(std::string_view settings)
{
    // The lock is held through parsing because _config is both the starting point and the result;
    // the static parser itself takes no lock.
    std::lock_guard lock(_mutex);
    return ParseSettings(settings, _config);
}

// Affects later loads and shows. Events already scheduled keep the time and the fill result they
// were given.
void LocalAdNetwork::Configure(const AdNetworkConfig& config)
{
    std::lock_guard lock(_mutex);
    _config = config;
}

AdNetworkConfig LocalAdNetwork::Config() const
{
    std::lock_guard lock(_mutex);
    return _config;
}

// The output can be read back by ParseSettings. The default settings give "banner=fill
// interstitial=fill rewarded=manual latency=0.3 video=5 auto-close=0".
std::string LocalAdNetwork::Describe(const AdNetworkConfig& c)
{
    // Both tables are indexed by enum value, so their order must follow InterstitialOutcome and
    // RewardedOutcome.
    static const char* const inter[] = { "fill", "nofill", "fail" };
    static const char* const rewarded[] = { "manual", "watch", "skip", "nofill", "fail" };
    return std::string("banner=") + (c.bannerFill ? "fill" : "nofill") + " interstitial="
        + inter[static_cast<int>(c.interstitial)] + " rewarded=" + rewarded[static_cast<int>(c.rewarded)]
        + " latency=" + Seconds(c.latency) + " video=" + Seconds(c.video) + " auto-close=" + Seconds(c.autoClose);
}

// The person on the device

AdScreen LocalAdNetwork::Screen() const
{
    std::lock_guard lock(_mutex);
    AdScreen screen;
    // Serials start at 1, so the first loaded banner already beats this 0. With visible banners of
    // serials 2 and 5 the one with 5 is reported; hiding it brings back the other.
    long long newest = 0;
    for (const auto& [id, ad] : _ads) {
        if (ad.kind == AdKind::Banner && ad.state == AdState::Loaded && !ad.hidden && ad.loadedSerial > newest) {
            newest = ad.loadedSerial;
            screen.banner = true;
            screen.bannerSize = ad.size;
        }
    }
    // Ids start at 1, so an _onScreen of 0 finds no ad. An ad that is Closing is left out as well:
    // it disappears from the screen before its closed event is raised.
    auto it = _ads.find(_onScreen);
    if (it != _ads.end() && it->second.state == AdState::Showing) {
        const Ad& ad = it->second;
        screen.interstitial = ad.kind == AdKind::Interstitial;
        screen.rewarded = ad.kind == AdKind::Rewarded;
        screen.fullScreenAd = _onScreen;
        screen.shownAt = ad.shownAt;
        screen.video = ad.video;
        screen.rewardEarned = ad.rewardEarned;
    }
    return screen;
}

// Marks the ad as Closing and leaves the closed event to a later pump. A second call before that
// pump returns false, so the close is not scheduled twice.
bool LocalAdNetwork::UserClose()
{
    std::lock_guard lock(_mutex);
    auto it = _ads.find(_onScreen);
    if (it == _ads.end() || it->second.state != AdState::Showing) return false;
    it->second.state = AdState::Closing; // what was still due for this showing (a reward) is dropped
    // The generation stays the same, so an opening event still waiting is raised before the closed
    // one. An auto-close due later finds the ad Closed and is dropped.
    Schedule({ .at = Now(), .what = Happening::Closed, .ad = _onScreen, .generation = it->second.generation });
    return true;
}

// Pumping

void LocalAdNetwork::Pump(double realTime)
{
    std::unique_lock lock(_mutex);
    // Most frames have nothing due and return here without waking the network thread.
    if (_due.empty() || _due.top().at > realTime + Epsilon) return;
    _pumpUntil = realTime;
    if constexpr (!WorkerThreads::Available) {
        RaiseDue(lock); // no network thread: its events are raised here, on the main loop
        return;
    }
    // Hands the work over and blocks until Run clears the flag. The predicate guards against
    // spurious wake-ups, and _stopping releases the caller during shutdown. A handler must not
    // call Pump itself, as the network thread would then wait for its own answer.
    _pumpAsked = true;
    _wake.notify_all();
    _done.wait(lock, [this] { return !_pumpAsked || _stopping; });
}

void LocalAdNetwork::Run()
{
    std::unique_lock lock(_mutex);
    for (;;) {
        _wake.wait(lock, [this] { return _pumpAsked || _stopping; });
        if (_stopping) break;
        RaiseDue(lock);
        _pumpAsked = false;
        _done.notify_all();
    }
    // Releases a Pump still waiting when the thread stops; what remains in the queue is not
    // raised.
    _pumpAsked = false;
    _done.notify_all();
}

// Expects the lock held and returns with it held. The queue is read afresh on each turn, so an
// event that a handler schedules for a time already reached is raised in this same pass.
void LocalAdNetwork::RaiseDue(std::unique_lock<std::mutex>& lock)
{
    while (!_due.empty() && _due.top().at <= _pumpUntil + Epsilon) {
        // Copied and popped before the lock is released, since a handler may push to the queue and
        // change its top.
        Due due = _due.top();
        _due.pop();
        std::function<void()> raise = Happen(due);
        // An empty function means the event is out of date; it is dropped and not counted in
        // _raised.
        if (!raise) continue;
        lock.unlock();
        raise();
        _raised.fetch_add(1);
        lock.lock();
    }
}

void LocalAdNetwork::Schedule(Due due)
{
    // Sequence numbers order events with equal times by when they were scheduled, which a priority
    // queue alone does not guarantee.
    due.seq = _nextSeq++;
    _due.push(std::move(due));
}

// Changes the state first and returns the handler call for RaiseDue to make unlocked. A handler
// thus sees the new state: IsLoaded is already true inside a loaded handler.
std::function<void()> LocalAdNetwork::Happen(const Due& due)
{
    if (due.what == Happening::InitDone) {
        auto done = due.done;
        return [done] {
            if (done) done(InitializationStatus { true });
        };
    }
    auto it = _ads.find(due.ad);
    // The ad was destroyed after the event was scheduled. Destroying does not search the queue, so
    // its leftovers end here.
    if (it == _ads.end()) return {};
    Ad& ad = it->second;
    // Two loads in a row show the use of this: the first schedules generation 1, the second raises
    // the ad to 2, and the first outcome is dropped, leaving one result for the pair.
    if (ad.generation != due.generation) return {};
    // The shared pointer keeps the handlers alive if the ad is destroyed between this step and the
    // raise.
    std::shared_ptr<AdEvents> events = ad.events;
    switch (due.what) {
    case Happening::LoadDone:
        if (ad.state != AdState::Loading) return {};
        if (due.fill) {
            ad.state = AdState::Loaded;
            ad.loadedSerial = ++_loadedSerial;
            return [events] { events->loaded.Raise(); };
        } else {
            ad.state = AdState::Failed;
            return [events] { events->failedToLoad.Raise(AdError { "No fill: the network has no ad for this unit" }); };
        }
    case Happening::Opening:
        // Closing is accepted too, so an ad closed before its opening was raised still reports
        // both, in order.
        if (ad.state != AdState::Showing && ad.state != AdState::Closing) return {};
        return [events] { events->opening.Raise(); };
    case Happening::Reward:
        // Needs Showing: once the person has closed the ad, a reward not yet raised is lost.
        if (ad.state != AdState::Showing || ad.rewardEarned) return {};
        ad.rewardEarned = true;
        return [events] { events->earnedReward.Raise(AdReward {}); };
    case Happening::Closed:
        if (ad.state != AdState::Showing && ad.state != AdState::Closing) return {};
        ad.state = AdState::Closed;
        // Cleared before the closed event is raised, so its handler can show another full-screen
        // ad at once.
        if (_onScreen == due.ad) _onScreen = 0;
        return [events] { events->closed.Raise(); };
    case Happening::InitDone:
        break;
    }
    return {};
}

// AdNetwork

void LocalAdNetwork::Initialize(std::function<void(const InitializationStatus&)> done)
{
    std::lock_guard lock(_mutex);
    Schedule({ .at = Now(), .what = Happening::InitDone, .done = std::move(done) });
}

void LocalAdNetwork::InitializeMediationAdapter()
{
    Log::Info("Ads SDK: mediation adapter of the partner network initialised");
}

void LocalAdNetwork::SetRequestConfiguration(const RequestConfiguration& configuration)
{
    std::lock_guard lock(_mutex);
    _requestConfig = configuration;
}

RequestConfiguration LocalAdNetwork::RequestConfig() const
{
    std::lock_guard lock(_mutex);
    return _requestConfig;
}

int LocalAdNetwork::LoadsOf(AdKind kind) const
{
    std::lock_guard lock(_mutex);
    return _loads[static_cast<int>(kind)];
}

AdSize LocalAdNetwork::AdaptiveBannerSize(int widthPixels, ScreenOrientation orientation) const
{
    // The height suits the width in density-independent units: a sixth of it, at least 50 and
    // at most 90 upright; lower when the phone lies on its side.
    float dpi = Device::Dpi() > 0 ? Device::Dpi() : 160.0f;
    // Worked sideways: 2400 pixels at 480 dpi are 800 units, a twelfth is about 66.7, within 32 to
    // 90, and that gives 200 pixels.
    double widthDp = widthPixels / (dpi / 160.0);
    bool landscape
        = orientation == ScreenOrientation::LandscapeLeft || orientation == ScreenOrientation::LandscapeRight;
    double heightDp = landscape ? std::clamp(widthDp / 12.0, 32.0, 90.0) : std::clamp(widthDp / 7.2, 50.0, 90.0);
    return { widthPixels, static_cast<int>(std::lround(heightDp * dpi / 160.0)) };
}

int LocalAdNetwork::CreateAd(AdKind kind, const std::string& unitId, AdSize size, std::shared_ptr<AdEvents> events)
{
    std::lock_guard lock(_mutex);
    // Ids count up and are not reused, so an event for a destroyed ad cannot reach a newer one.
    int id = _nextAd++;
    Ad& ad = _ads[id];
    ad.kind = kind;
    ad.unitId = unitId;
    ad.size = size;
    ad.events = std::move(events);
    return id;
}

// Decides fill or no fill now, from the current settings, and delivers it after the latency.
// Reloading a loaded ad makes it unavailable until the new outcome arrives. An unknown id is
// ignored.
void LocalAdNetwork::LoadAd(int id, const AdRequest&)
{
    std::lock_guard lock(_mutex);
    auto it = _ads.find(id);
    if (it == _ads.end()) return;
    Ad& ad = it->second;
    if (ad.state == AdState::Showing || ad.state == AdState::Closing) return; // a real SDK ignores it too
    ++_loads[static_cast<int>(ad.kind)];
    // The Fail outcomes count as a fill: the load succeeds and the failure comes from ShowAd.
    bool fill = ad.kind == AdKind::Banner ? _config.bannerFill
        : ad.kind == AdKind::Interstitial ? _config.interstitial != InterstitialOutcome::NoFill
                                          : _config.rewarded != RewardedOutcome::NoFill;
    ad.state = AdState::Loading;
    ++ad.generation;
    Schedule({ .at = Now() + _config.latency,
        .what = Happening::LoadDone,
        .ad = id,
        .generation = ad.generation,
        .fill = fill });
}

bool LocalAdNetwork::IsLoaded(int id) const
{
    std::lock_guard lock(_mutex);
    auto it = _ads.find(id);
    return it != _ads.end() && it->second.state == AdState::Loaded;
}

// All checks come before the first change, so after a throw the ad is still in the state it had
// and a loaded one can be shown later.
void LocalAdNetwork::ShowAd(int id)
{
    std::lock_guard lock(_mutex);
    auto it = _ads.find(id);
    if (it == _ads.end() || it->second.state != AdState::Loaded) throw AdShowError("Ads SDK: the ad is not loaded");
    Ad& ad = it->second;
    if (ad.kind == AdKind::Banner) throw AdShowError("Ads SDK: a banner is not shown full screen");
    if (_onScreen != 0) throw AdShowError("Ads SDK: another full-screen ad is on screen");
    if ((ad.kind == AdKind::Interstitial && _config.interstitial == InterstitialOutcome::Fail)
        || (ad.kind == AdKind::Rewarded && _config.rewarded == RewardedOutcome::Fail))
        throw AdShowError("Ads SDK: the network failed to show the ad");
    double now = Now();
    ad.state = AdState::Showing;
    // A show starts a new generation, which separates its events from those of the load.
    ++ad.generation;
    ad.shownAt = now;
    ad.rewardEarned = false;
    ad.video = ad.kind == AdKind::Rewarded ? _config.video : 0;
    _onScreen = id;
    Schedule({ .at = now, .what = Happening::Opening, .ad = id, .generation = ad.generation });
    if (ad.kind == AdKind::Interstitial) {
        // With auto-close at 0 no closing is scheduled, and the ad stays up until UserClose.
        if (_config.autoClose > 0)
            Schedule(
                { .at = now + _config.autoClose, .what = Happening::Closed, .ad = id, .generation = ad.generation });
        return;
    }
    switch (_config.rewarded) {
    case RewardedOutcome::Watch:
        // Both fall due at the same moment and the sequence number puts the reward first. In the
        // other order the ad would be Closed by then and the reward dropped.
        Schedule({ .at = now + ad.video, .what = Happening::Reward, .ad = id, .generation = ad.generation });
        Schedule({ .at = now + ad.video, .what = Happening::Closed, .ad = id, .generation = ad.generation });
        break;
    case RewardedOutcome::Skip:
        // Closes halfway, so a 5 second video ends at 2.5 seconds with no reward scheduled.
        Schedule({ .at = now + ad.video / 2, .what = Happening::Closed, .ad = id, .generation = ad.generation });
        break;
    default: // the person watches and closes it
        // Also taken when the settings changed to nofill after this ad had loaded.
        Schedule({ .at = now + ad.video, .what = Happening::Reward, .ad = id, .generation = ad.generation });
        break;
    }
}

void LocalAdNetwork::SetBannerHidden(int id, bool hidden)
{
    // The flag outlasts a reload: a hidden banner stays hidden when it loads again.
    std::lock_guard lock(_mutex);
    auto it = _ads.find(id);
    if (it != _ads.end()) it->second.hidden = hidden;
}

float LocalAdNetwork::BannerHeightInPixels(int id) const
{
    std::lock_guard lock(_mutex);
    auto it = _ads.find(id);
    // Goes back to 0 during a reload or after a failed one; hiding the banner does not change it.
    if (it == _ads.end() || it->second.state != AdState::Loaded) return 0;
    return static_cast<float>(it->second.size.height);
}

void LocalAdNetwork::DestroyAd(int id)
{
    std::lock_guard lock(_mutex);
    _ads.erase(id);
    // Frees the screen without a closed event; otherwise later shows would be refused.
    if (_onScreen == id) _onScreen = 0;
}

} // namespace quill
