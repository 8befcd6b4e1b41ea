// The local ad network: its settings, its timing on the engine's real-time clock, the viewer
// outcomes and that every event comes from the network's own thread.
#include "platform/ads/LocalAdNetwork.h"

#include "platform/ads/BannerView.h"
#include "platform/ads/InterstitialAd.h"
#include "platform/ads/MobileAds.h"
#include "platform/ads/RewardedAd.h"
#include "platform/device/Device.h"
#include "platform/scene/Engine.h"
#include "platform/time/Time.h"

#include <gtest/gtest.h>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace quill;

namespace {

// One row for ParseSettings: either the settings are accepted and describedAs is the full
// resulting config, or they are refused and it is a piece of the error.
struct SettingsCase {
    const char* name;
    const char* settings;
    bool ok;
    const char* describedAs; // the whole config after the settings, or a part of the error
};

class AdsSettings : public ::testing::TestWithParam<SettingsCase> { };

TEST_P(AdsSettings, ParsesOntoTheCurrentSettings)
{
    const SettingsCase& c = GetParam();
    AdNetworkConfig config;
    config.video = 7; // a word not given keeps its value
    // An empty string means success; anything else is the error text.
    std::string error = LocalAdNetwork::ParseSettings(c.settings, config);
    if (c.ok) {
        EXPECT_EQ(error, "");
        EXPECT_EQ(LocalAdNetwork::Describe(config), c.describedAs);
    } else {
        EXPECT_NE(error.find(c.describedAs), std::string::npos) << error;
        EXPECT_EQ(config.video, 7) << "bad settings change nothing";
        // 0.3 is the value a new config starts with. A refused string must leave it alone, even
        // when a valid word came before the bad one.
        EXPECT_EQ(config.latency, 0.3);
    }
}

// Words may be separated by spaces, commas or both. Describe writes all six in a fixed order, so
// an expected line also covers the words that were not given. Seconds must lie within 0 to 600 and
// be a complete number: 601, -1, nan and 1s are all refused. The lambda at the end makes each
// row's name part of the test name, so names must be unique and hold no spaces.
INSTANTIATE_TEST_SUITE_P(Table, AdsSettings,
    ::testing::Values(SettingsCase { "OneWord", "rewarded=watch", true,
                          "banner=fill interstitial=fill rewarded=watch latency=0.3 video=7 auto-close=0" },
        SettingsCase { "EveryWordWithCommas",
            "banner=nofill,interstitial=fail, rewarded=skip latency=0 video=2.5 auto-close=4", true,
            "banner=nofill interstitial=fail rewarded=skip latency=0 video=2.5 auto-close=4" },
        SettingsCase { "NoFillKinds", "interstitial=nofill rewarded=nofill", true,
            "banner=fill interstitial=nofill rewarded=nofill latency=0.3 video=7 auto-close=0" },
        SettingsCase { "UnknownKey", "rewarded=watch colour=red", false, "'colour=red'" },
        SettingsCase { "UnknownValue", "rewarded=maybe", false, "rewarded takes manual, watch, skip, nofill or fail" },
        SettingsCase { "WordWithoutValue", "watch", false, "'watch'" },
        SettingsCase { "NegativeSeconds", "latency=-1", false, "latency takes seconds from 0 to 600" },
        SettingsCase { "TooManySeconds", "video=601", false, "video takes seconds" },
        SettingsCase { "NotANumber", "auto-close=nan", false, "auto-close takes seconds" },
        SettingsCase { "TrailingJunk", "latency=1s", false, "latency takes seconds" },
        SettingsCase { "Empty", "  ", false, "no settings given" },
        SettingsCase { "LaterWordWins", "rewarded=skip rewarded=watch", true,
            "banner=fill interstitial=fill rewarded=watch latency=0.3 video=7 auto-close=0" }),
    [](const auto& row) { return std::string(row.param.name); });

TEST(AdsSettings, SettingsLongerThanTheBoundAreRefused)
{
    AdNetworkConfig config;
    std::string settings;
    // Each piece added is valid by itself, so the length is the only reason left to refuse the
    // string. The loop stops at the first size above the bound.
    while (settings.size() <= LocalAdNetwork::MaxSettingsLength)
        settings += "rewarded=watch ";
    EXPECT_NE(LocalAdNetwork::ParseSettings(settings, config).find("longer than"), std::string::npos);
}

// One engine with the network attached and current; frames of 1/64 s so times add up exactly.
class LocalAdNetworkTest : public ::testing::Test {
protected:
    static constexpr float Step = 1.0f / 64.0f;
    void SetUp() override
    {
        Device::Reset();
        network.Attach(engine);
        // Ads are built from a unit name alone and find their network through this setting, so it
        // has to be in place before a test loads an ad.
        network.MakeCurrent();
    }
    void Frames(int n) { engine.RunFrames(n, Step); }

    // Every event of an ad, with the thread it came on.
    struct Recorder {
        std::mutex mutex;
        std::vector<std::string> events;
        std::vector<std::thread::id> threads;
        void Add(const std::string& e)
        {
            // Add runs on the network's thread, so changes to the two lists are made under the
            // lock.
            std::lock_guard lock(mutex);
            // The frame number is joined to the name, as in "loaded@16", so one comparison checks
            // what happened, in which order and when.
            events.push_back(e + "@" + std::to_string(Time::FrameCount()));
            threads.push_back(std::this_thread::get_id());
        }
        // Works for both full-screen ad types. Only RewardedAd has a reward event, so that line is
        // compiled for it alone. The handlers keep a pointer to this recorder, which must be alive
        // whenever an event can still come.
        template <class Ad> void Watch(Ad& ad)
        {
            ad.OnAdLoaded().Add([this] { Add("loaded"); });
            ad.OnAdFailedToLoad().Add([this](const AdError& e) { Add("failed:" + e.message); });
            ad.OnAdOpening().Add([this] { Add("opening"); });
            ad.OnAdClosed().Add([this] { Add("closed"); });
            if constexpr (std::is_same_v<Ad, RewardedAd>)
                ad.OnUserEarnedReward().Add([this](const AdReward&) { Add("reward"); });
        }
    };

    // Declared before the network, so it is destroyed after it and the network never outlives the
    // engine it is attached to.
    Engine engine;
    LocalAdNetwork network;
};

TEST_F(LocalAdNetworkTest, EventsComeOnTheNetworksThreadAtTheFrameTheirRealTimeFallsDue)
{
    // In frames of 1/64 s, the latency of 0.25 s is 16 frames and the video of 0.5 s is 32.
    network.ApplySettings("latency=0.25 video=0.5 rewarded=watch");
    RewardedAd ad("unit");
    Recorder r;
    r.Watch(ad);
    ad.LoadAd({});
    // Loaded in frame 0 at real time 0; due at 0.25 s, the 16th frame of 1/64 s.
    Frames(15);
    EXPECT_TRUE(r.events.empty());
    EXPECT_FALSE(ad.IsLoaded());
    Frames(1);
    ASSERT_EQ(r.events, std::vector<std::string>({ "loaded@16" }));
    ASSERT_TRUE(ad.IsLoaded());
    // Shown at frame 16, so the opening event comes with the next frame, 17, and the video ends at
    // 16 + 32 = 48. The reward is raised before the close, both in that frame.
    ad.Show();
    // The ad is on screen as soon as Show returns, one frame before its opening event.
    EXPECT_TRUE(network.Screen().rewarded);
    Frames(1);
    Frames(32);
    EXPECT_EQ(r.events, std::vector<std::string>({ "loaded@16", "opening@17", "reward@48", "closed@48" }));
    for (std::thread::id id : r.threads) {
        EXPECT_EQ(id, network.ThreadId());
        EXPECT_NE(id, std::this_thread::get_id());
    }
    EXPECT_FALSE(network.Screen().rewarded);
    // Loaded, opening, reward and closed.
    EXPECT_EQ(network.EventsRaised(), 4);
}

TEST_F(LocalAdNetworkTest, TheRealTimeClockRunsOnWhileGameTimeStandsStill)
{
    Time::SetTimeScale(0);
    InterstitialAd ad("unit");
    Recorder r;
    r.Watch(ad);
    ad.LoadAd({});
    // The latency is still the default: 0.3 * 64 = 19.2, so frame 19 is too early and frame 20 is
    // the first one past it. With the time scale at 0, a load timed by game time would never
    // finish.
    Frames(20);
    EXPECT_EQ(r.events, std::vector<std::string>({ "loaded@20" })); // 0.3 s falls in the 20th frame
}

TEST_F(LocalAdNetworkTest, ViewerOutcomes)
{
    struct Case {
        const char* settings;
        const char* userClosesAfterFrames; // nullptr: the person does nothing
        std::vector<std::string> events; // after the load, with frames counted from the show
    };
    // A video of 1 s lasts 64 frames. Skipping closes it halfway, at frame 32, without a reward.
    // In manual mode the reward comes at 64 but the ad stays up until the person closes it. With a
    // length of 0, all three events fall in one frame and still keep their order.
    const std::vector<Case> cases = {
        { "rewarded=watch video=1", nullptr, { "opening@1", "reward@64", "closed@64" } },
        { "rewarded=skip video=1", nullptr, { "opening@1", "closed@32" } },
        { "rewarded=manual video=1", "80", { "opening@1", "reward@64", "closed@81" } },
        { "rewarded=manual video=1", "10", { "opening@1", "closed@11" } }, // closed early: no reward
        { "rewarded=watch video=0", nullptr, { "opening@1", "reward@1", "closed@1" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.settings);
        // Settings stay in force from one row to the next, so each row names both the outcome and
        // the video length. With no latency, a single frame completes the load.
        network.ApplySettings(std::string(c.settings) + " latency=0");
        RewardedAd ad("unit");
        ad.LoadAd({});
        Frames(1);
        ASSERT_TRUE(ad.IsLoaded());
        // Attached after the load, so no loaded event appears in the lists.
        Recorder r;
        r.Watch(ad);
        const long long shownAt = Time::FrameCount();
        ad.Show();
        // With -1, closeAt + 1 is 0, which f never equals because it starts at 1, so nobody closes
        // the ad.
        const int closeAt = c.userClosesAfterFrames ? std::stoi(c.userClosesAfterFrames) : -1;
        for (int f = 1; f <= 100; ++f) {
            // For "80" this is reached when 80 frames have run, and the closed event then comes
            // with the next one, 81.
            if (f == closeAt + 1) {
                EXPECT_TRUE(network.UserClose());
            }
            Frames(1);
        }
        std::vector<std::string> relative;
        for (const std::string& e : r.events) {
            size_t at = e.find('@');
            // Turns absolute frame numbers into frames since the show: with the show at frame 1,
            // "reward@65" becomes "reward@64".
            relative.push_back(e.substr(0, at + 1) + std::to_string(std::stoll(e.substr(at + 1)) - shownAt));
        }
        EXPECT_EQ(relative, c.events);
        EXPECT_FALSE(network.UserClose()) << "nothing is left on screen";
    }
}

TEST_F(LocalAdNetworkTest, FillAndShowFailuresFollowTheSettingsOfTheirMoment)
{
    network.ApplySettings("latency=0 interstitial=nofill");
    InterstitialAd ad("unit");
    Recorder r;
    r.Watch(ad);
    ad.LoadAd({});
    network.ApplySettings("interstitial=fail"); // a fill outcome counts from the next load on
    Frames(1);
    ASSERT_EQ(r.events.size(), 1u);
    // Searching backwards from position 0 can match only at the start, so this checks that the
    // event begins with these words.
    EXPECT_EQ(r.events[0].rfind("failed:No fill", 0), 0u) << r.events[0];
    // The same ad can be loaded again after a failed load. The fail setting does not affect
    // filling, so this load succeeds and only the show is refused.
    ad.LoadAd({});
    Frames(1);
    ASSERT_TRUE(ad.IsLoaded());
    // A refused show is reported to the caller by an exception.
    EXPECT_THROW(ad.Show(), AdShowError);
    EXPECT_TRUE(ad.IsLoaded()) << "a refused show leaves the ad loaded";
    network.ApplySettings("interstitial=fill"); // a show outcome counts from the next show on
    ad.Show();
    EXPECT_TRUE(network.Screen().interstitial);
    // The second ad loads normally while the first is on screen; only its show is refused.
    // Auto-close is still 0, so the first one has not gone away by then.
    InterstitialAd other("unit");
    other.LoadAd({});
    Frames(1);
    EXPECT_THROW(other.Show(), AdShowError) << "one full-screen ad at a time";
}

TEST_F(LocalAdNetworkTest, AnInterstitialClosesByItselfWhenAutoCloseIsSet)
{
    network.ApplySettings("latency=0 auto-close=0.5");
    InterstitialAd ad("unit");
    Recorder r;
    r.Watch(ad);
    ad.LoadAd({});
    Frames(1);
    ad.Show();
    Frames(40);
    // The closing time counts from the show at frame 1, not from the opening event: 0.5 s is 32
    // frames, and 1 + 32 = 33.
    EXPECT_EQ(r.events, std::vector<std::string>({ "loaded@1", "opening@2", "closed@33" }));
}

TEST_F(LocalAdNetworkTest, ADestroyedAdRaisesNothingMore)
{
    // Declared outside the block so that it outlives the ad and could still record a late event.
    Recorder r;
    {
        RewardedAd ad("unit");
        r.Watch(ad);
        ad.LoadAd({});
    }
    // The pending load would have fallen due at frame 20, so 40 frames run well past it.
    Frames(40);
    EXPECT_TRUE(r.events.empty());
    // The network drops the event altogether; it does not raise it and find nobody listening.
    EXPECT_EQ(network.EventsRaised(), 0);
}

TEST_F(LocalAdNetworkTest, BannersAreSizedForTheWidthAndShowOnceLoaded)
{
    Device::SetScreen(1080, 1920, 420);
    AdSize size = MobileAds::AnchoredAdaptiveBannerSize(ScreenOrientation::Portrait);
    EXPECT_EQ(size.width, 1080);
    EXPECT_EQ(size.height, 150); // 411 units wide: a sixth, 57 units, at 420 dots per inch
    Device::SetScreen(320, 480, 160);
    // At 160 dots per inch one unit is one pixel, so the lower and upper limits can be read
    // directly as pixel heights.
    EXPECT_EQ(MobileAds::AnchoredAdaptiveBannerSize(ScreenOrientation::Portrait).height, 50); // at least 50
    // The width given here is used in place of the screen's 320.
    EXPECT_EQ(MobileAds::AnchoredAdaptiveBannerSize(ScreenOrientation::Portrait, 2000).height, 90); // at most 90

    BannerView banner("unit", { 1080, 150 });
    banner.LoadAd({});
    EXPECT_FALSE(network.Screen().banner);
    // The height stays 0 until the banner has loaded, even though its size was given at
    // construction.
    EXPECT_EQ(banner.GetHeightInPixels(), 0);
    Frames(20);
    // A loaded banner appears by itself, without a call to Show.
    EXPECT_TRUE(network.Screen().banner);
    EXPECT_EQ(banner.GetHeightInPixels(), 150);
    banner.Hide();
    EXPECT_FALSE(network.Screen().banner);
    // Shown again first, so that the empty screen checked below is the work of Destroy and not
    // left over from Hide.
    banner.Show();
    banner.Destroy();
    EXPECT_FALSE(network.Screen().banner);
    EXPECT_EQ(banner.GetHeightInPixels(), 0);
}

TEST_F(LocalAdNetworkTest, WithoutANetworkALoadFailsAndNothingShows)
{
    // Undoes the MakeCurrent of SetUp, although the network object itself still exists.
    AdNetwork::SetCurrent(nullptr);
    InterstitialAd ad("unit");
    std::string error;
    ad.OnAdFailedToLoad().Add([&](const AdError& e) { error = e.message; });
    ad.LoadAd({});
    // No frame has run since the load, so this failure is raised before LoadAd returns, unlike the
    // events that wait for the network's clock.
    EXPECT_EQ(error, "Ads SDK: no ad network");
    EXPECT_FALSE(ad.IsLoaded());
    EXPECT_THROW(ad.Show(), AdShowError);
}

} // namespace
