// Rewarded videos: the order of outcome actions and toasts, the pacing restart after Finished
// only, ignored second shows, the 2 s reload and the SDK events from the network's thread.
#include "AdsWorld.h"
#include "localization/LanguageController.h"

#include <thread>

using namespace quill;
using Ads::AdmobController;
using Ads::AdmobRewardedAds;
using Ads::AdsStaticData;

namespace {

class AdmobRewardedAdsTest : public quilltest::AdsWorld {
protected:
    void StartLoaded(const std::string& settings)
    {
        Start(settings);
        ASSERT_TRUE(FramesUntil([this] { return rewarded->IncentivizedAvailable(); }));
    }
    // Shows a video whose four actions note what ran, with the game's state at that moment.
    void ShowRecorded() { rewarded->ShowRewardedVideo(Note("any"), Note("success"), Note("failed"), Note("skipped")); }
    // The three lists grow together, so the same index in each belongs to the same action: toast
    // counts of 0 then 1 mean the toast appeared between the two. The name is captured by value
    // because the action runs after this call has returned.
    std::function<void()> Note(std::string what)
    {
        return [this, what] {
            order.push_back(what);
            toastsAtAction.push_back(static_cast<int>(toastL.size()));
            timeScaleAtAction.push_back(Time::TimeScale());
        };
    }
    std::vector<std::string> order;
    std::vector<int> toastsAtAction;
    std::vector<float> timeScaleAtAction;
};

TEST_F(AdmobRewardedAdsTest, AWatchedVideoFinishesAndRestartsInterstitialPacing)
{
    StartLoaded("rewarded=watch video=1 latency=0.25");
    // The baseline: no pacing wait is running yet, so the wait found at the end must come from the
    // finished video.
    ASSERT_FALSE(controller->WaitingForTwoClicks());
    ShowRecorded();
    EXPECT_TRUE(rewarded->VideoIsRequested());
    Frames(1);
    EXPECT_TRUE(controller->IsShowing()) << "the opening event pauses the game";
    EXPECT_EQ(Time::TimeScale(), 0.0f);
    EXPECT_EQ(AudioListener::Volume(), 0.0f);
    ASSERT_TRUE(FramesUntil([this] { return !order.empty(); }));
    EXPECT_EQ(order, std::vector<std::string>({ "any", "success" }));
    EXPECT_EQ(timeScaleAtAction, std::vector<float>({ 1, 1 })) << "game resumed before the result";
    EXPECT_TRUE(toastL.empty());
    EXPECT_TRUE(controller->WaitingForTwoClicks()) << "the interstitial pacing restarted";
    EXPECT_FALSE(rewarded->VideoIsRequested());
    EXPECT_EQ(network.LoadsOf(AdKind::Rewarded), 2) << "the next video loads right after the result";
    EXPECT_TRUE(FramesUntil([this] { return rewarded->IncentivizedAvailable(); }));
}

TEST_F(AdmobRewardedAdsTest, AVideoClosedBeforeTheRewardIsSkippedWithItsToast)
{
    StartLoaded("rewarded=manual video=5 latency=0.25");
    ShowRecorded();
    // Two seconds into a five-second video, so the close comes before the reward is earned.
    Seconds(2);
    ASSERT_TRUE(network.UserClose());
    ASSERT_TRUE(FramesUntil([this] { return !order.empty(); }));
    EXPECT_EQ(order, std::vector<std::string>({ "any", "skipped" }));
    EXPECT_EQ(toastL, std::vector<std::string>({ "To win the award, don't miss the video." }));
    EXPECT_EQ(toastsAtAction, std::vector<int>({ 0, 1 })) << "the toast comes between onAnyResult and onSkipped";
    EXPECT_FALSE(controller->WaitingForTwoClicks()) << "a skip does not restart the pacing";
    EXPECT_EQ(Time::TimeScale(), 1.0f);
}

TEST_F(AdmobRewardedAdsTest, AVideoWatchedToTheRewardByThePersonFinishes)
{
    StartLoaded("rewarded=manual video=1 latency=0.25");
    ShowRecorded();
    // Half a second past the end of the one-second video: the reward is earned, but in manual mode
    // the video stays open until the person closes it.
    Seconds(1.5f);
    EXPECT_TRUE(network.Screen().rewardEarned);
    EXPECT_TRUE(order.empty()) << "nothing is reported while the video stays open";
    ASSERT_TRUE(network.UserClose());
    Frames(1); // the closed event
    EXPECT_TRUE(order.empty()) << "the result comes one frame after the close";
    Frames(1);
    EXPECT_EQ(order, std::vector<std::string>({ "any", "success" }));
}

TEST_F(AdmobRewardedAdsTest, FailuresReportInsideTheCall)
{
    struct Case {
        const char* settings;
        bool waitForLoad;
    };
    // The two ways to fail: no video loaded yet, and a loaded video that the network refuses to
    // show. Both must give the same actions and toast.
    for (Case c : { Case { "latency=0.25", false }, Case { "rewarded=fail latency=0.25", true } }) {
        SCOPED_TRACE(c.settings);
        // The ads state is static and outlasts a round, so each case begins by resetting it along
        // with the recorded lists.
        AdsStaticData::Reset();
        order.clear();
        toastL.clear();
        toastsAtAction.clear();
        if (c.waitForLoad) {
            StartLoaded(c.settings);
        } else {
            // A latency of 0.25 s is 16 frames at 64 a second, so after the three frames below the
            // request is still on its way.
            Start(c.settings);
            Frames(3); // the rewarded controller is started, nothing is loaded yet
            ASSERT_FALSE(rewarded->IncentivizedAvailable());
        }
        ShowRecorded();
        // No frame has run since the show, so the actions and the toast must have come from within
        // the call itself.
        EXPECT_EQ(order, std::vector<std::string>({ "any", "failed" }));
        EXPECT_EQ(toastL, std::vector<std::string>({ "Failed to load the video. Check internet connection" }));
        EXPECT_EQ(toastsAtAction, std::vector<int>({ 0, 1 }));
        EXPECT_FALSE(rewarded->VideoIsRequested());
        EXPECT_FALSE(network.Screen().rewarded);
        // Clears away this round's rewarded object, with a frame for the destruction to take
        // effect, before the next case starts its own.
        engine.Destroy(&rewarded->Object());
        Frames(1);
    }
}

TEST_F(AdmobRewardedAdsTest, EmptyMessageKeysShowNoToast)
{
    StartLoaded("rewarded=skip video=1 latency=0.25");
    // An empty key silences the toast alone; both outcome actions still have to run.
    rewarded->_msgSkipped.clear();
    rewarded->_msgError.clear();
    ShowRecorded();
    ASSERT_TRUE(FramesUntil([this] { return !order.empty(); }));
    EXPECT_EQ(order, std::vector<std::string>({ "any", "skipped" }));
    EXPECT_TRUE(toastL.empty());
}

TEST_F(AdmobRewardedAdsTest, ASecondShowWhileOneIsPendingDoesNothingAtAll)
{
    StartLoaded("rewarded=watch video=1 latency=0.25");
    ShowRecorded();
    Frames(1);
    std::vector<std::string> second;
    rewarded->ShowRewardedVideo([&] { second.push_back("any"); }, [&] { second.push_back("success"); },
        [&] { second.push_back("failed"); }, [&] { second.push_back("skipped"); });
    ASSERT_TRUE(FramesUntil([this] { return !order.empty(); }));
    // Extra time for a second show that had been queued, not dropped, to report late; even its
    // failed action and toast must stay away.
    Frames(100);
    EXPECT_EQ(order, std::vector<std::string>({ "any", "success" }));
    EXPECT_TRUE(second.empty());
    EXPECT_TRUE(toastL.empty());
}

TEST_F(AdmobRewardedAdsTest, ASecondInitChangesNothing)
{
    StartLoaded("rewarded=watch video=0.5 latency=0.25");
    bool secondAction = false;
    // Unit, request and finished action all differ from the first set, so a takeover of any part
    // would show in the checks below.
    rewarded->Init(
        "other-unit", [] { return AdRequest {}; }, [&] { secondAction = true; });
    EXPECT_EQ(rewarded->Video()->UnitId(), "reward-unit");
    EXPECT_EQ(network.LoadsOf(AdKind::Rewarded), 1);
    ShowRecorded();
    ASSERT_TRUE(FramesUntil([this] { return !order.empty(); }));
    EXPECT_FALSE(secondAction);
    EXPECT_TRUE(controller->WaitingForTwoClicks()) << "the first finished action still runs";
}

TEST_F(AdmobRewardedAdsTest, RepeatedLoadFailuresRetryOneAtATimeEveryTwoRealSeconds)
{
    Start("rewarded=nofill latency=0");
    Frames(3);
    ASSERT_EQ(network.LoadsOf(AdKind::Rewarded), 1);
    controller->SetIsShowing(true); // game time frozen: the reload runs on real time
    std::vector<long long> loadFrames;
    int seen = 1;
    // The first load went out in this same frame, so the distances recorded below count from it.
    const long long firstLoad = Time::FrameCount();
    const double gameTime = Time::GameTime();
    // Nine seconds of frames, 576 in all. Loads are 129 frames apart, so four fit, the last at
    // 516; a fifth would fall at 645.
    for (int i = 0; i < 64 * 9; ++i) {
        Frames(1);
        // Checked after each frame, so two reload timers running side by side could not hide in
        // the totals.
        EXPECT_LE(network.LoadsOf(AdKind::Rewarded) - seen, 1);
        if (network.LoadsOf(AdKind::Rewarded) > seen) {
            seen = network.LoadsOf(AdKind::Rewarded);
            loadFrames.push_back(Time::FrameCount() - firstLoad);
        }
    }
    EXPECT_EQ(Time::GameTime(), gameTime);
    // Each failure comes one frame after its load; the reload 2 s (128 frames) after that.
    EXPECT_EQ(loadFrames, std::vector<long long>({ 129, 258, 387, 516 }));
    controller->SetIsShowing(false);
}

TEST_F(AdmobRewardedAdsTest, EventsComeFromTheNetworksThreadAndHandlersRunOnTheMainThread)
{
    Start("rewarded=watch video=0.5 latency=0.25");
    Frames(3);
    std::vector<std::thread::id> raisedOn;
    std::thread::id handledOn;
    // Video() hands out a read-only view, and subscribing to its event needs a mutable one.
    auto* video = const_cast<RewardedAd*>(rewarded->Video());
    // Added straight to the ad's own event, with no hand-over to the main thread, so it runs on
    // whichever thread raises the event.
    video->OnAdLoaded().Add([&] { raisedOn.push_back(std::this_thread::get_id()); });
    ASSERT_TRUE(FramesUntil([this] { return rewarded->IncentivizedAvailable(); }));
    rewarded->ShowRewardedVideo(nullptr, [&] { handledOn = std::this_thread::get_id(); });
    // A default-constructed thread id stands for no thread, so it serves as the mark that the
    // success action has not run yet.
    ASSERT_TRUE(FramesUntil([&] { return handledOn != std::thread::id(); }));
    // The next video is already requested, but its 0.25 s latency has not passed, so its loaded
    // event is not in the list yet.
    ASSERT_EQ(raisedOn.size(), 1u);
    EXPECT_EQ(raisedOn[0], network.ThreadId());
    EXPECT_NE(raisedOn[0], std::this_thread::get_id());
    EXPECT_EQ(handledOn, std::this_thread::get_id());
}

} // namespace

namespace {

// 10,000 events from the network's thread (loaded, opening, reward, closed per video), run
// under ThreadSanitizer by tools/test.sh: every reward is granted exactly once.
TEST_F(AdmobRewardedAdsTest, TenThousandEventsGrantEveryRewardExactlyOnce)
{
    // Interstitials and banner get no fill, which leaves the rewarded videos as the source of the
    // steady stream of events.
    Start("rewarded=watch video=0 latency=0 interstitial=nofill banner=nofill");
    Frames(3);
    // Taken after start-up, so events raised before the loop do not count towards the 10,000.
    const long long before = network.EventsRaised();
    int shows = 0, granted = 0, other = 0;
    while (network.EventsRaised() - before < 10000) {
        ASSERT_TRUE(FramesUntil([this] { return rewarded->IncentivizedAvailable(); }, 10));
        ++shows;
        rewarded->ShowRewardedVideo(
            nullptr, [&] { ++granted; }, [&] { ++other; }, [&] { ++other; });
        // The request must be settled before the next round: a show made while one is pending is
        // ignored, and shows would then run ahead of granted.
        ASSERT_TRUE(FramesUntil([this] { return !rewarded->VideoIsRequested(); }, 10));
    }
    // Four events a video make about 2,500 shows for 10,000 events; the lower bound leaves some
    // slack and still proves that the loop did real work.
    EXPECT_GE(shows, 2400);
    EXPECT_EQ(granted, shows);
    EXPECT_EQ(other, 0);
}

} // namespace
