// The interstitial controller: start-up over frames, pacing, the screen-change counter, the
// banner height it publishes and the ads-off switch.
#include "AdsWorld.h"

using namespace quill;
using Ads::AdmobController;
using Ads::AdsStaticData;
using Ads::InterstitialType;

namespace {

class AdmobControllerTest : public quilltest::AdsWorld {
protected:
    // Started, with the regular interstitial loaded.
    void StartLoaded(const std::string& settings = "latency=0.25")
    {
        Start(settings);
        // ASSERT_TRUE returns from the function it stands in, so helpers that use it have to be
        // void.
        ASSERT_TRUE(FramesUntil([this] { return InterstitialLoaded(); }));
    }
    // The whole line has to match, trailing space included: "ADS: Start Interstitial " is also how
    // the start ad's line, the failure line and the not-loaded line begin, and those must not
    // count as a show.
    int CountExact(const std::string& text) const
    {
        int n = 0;
        for (const std::string& line : log.Infos())
            n += line == text ? 1 : 0;
        return n;
    }
    // The close is raised by the network and handled on the main thread in the following frame, so
    // the controller's state is worth checking only after that frame.
    void CloseTheAd()
    {
        ASSERT_TRUE(network.UserClose());
        Frames(1);
    }
};

TEST_F(AdmobControllerTest, StartsTheSdkOverItsFirstFrames)
{
    Start();
    EXPECT_EQ(AdmobController::Instance(), controller);
    Frames(1); // first frame; the SDK is started at its end
    EXPECT_EQ(network.RequestConfig().testDeviceIds.size(), 13u);
    for (const std::string& id : network.RequestConfig().testDeviceIds)
        EXPECT_EQ(id.find_first_not_of("0123456789ABCDEF"), std::string::npos) << id;
    EXPECT_EQ(network.RequestConfig().testDeviceIds[0].size(), 32u);
    EXPECT_EQ(log.Count("mediation adapter"), 1);
    // From this first frame on, DisableAds can tell the controller; a switch thrown earlier is
    // noticed only when Show looks at the flag, as a later test checks.
    EXPECT_EQ(AdsStaticData::ListenerCount(), 1);
    EXPECT_EQ(network.LoadsOf(AdKind::Interstitial), 0);
    Frames(1); // one frame later: both interstitials and the banner
    EXPECT_EQ(network.LoadsOf(AdKind::Interstitial), 2);
    EXPECT_EQ(network.LoadsOf(AdKind::Banner), 1);
    EXPECT_EQ(network.LoadsOf(AdKind::Rewarded), 0);
    Frames(1); // one more: the rewarded controller
    EXPECT_EQ(network.LoadsOf(AdKind::Rewarded), 1);
    EXPECT_EQ(rewarded->Video()->UnitId(), "reward-unit");
    EXPECT_EQ(controller->InterstitialOf(InterstitialType::Interstitial)->UnitId(), "inter-unit");
    EXPECT_EQ(controller->InterstitialOf(InterstitialType::InterstitialStart)->UnitId(), "start-unit");
}

TEST_F(AdmobControllerTest, WithoutAStartUnitOnlyTheRegularInterstitialIsRequested)
{
    Start("latency=0.25", false);
    Frames(2);
    EXPECT_EQ(network.LoadsOf(AdKind::Interstitial), 1);
    // A missing unit leaves no ad object at all, so callers get null here and not an ad that is
    // merely unloaded.
    EXPECT_EQ(controller->InterstitialOf(InterstitialType::InterstitialStart), nullptr);
}

TEST_F(AdmobControllerTest, ASecondControllerRemovesItselfAndTheFirstRunsOn)
{
    Start();
    SceneObject& other = engine.CreateObject("Other");
    auto& second = other.AddComponent<AdmobController>();
    // The second component is destroyed during the next frame, so the plain reference would
    // dangle; the handle turns empty instead.
    Handle<AdmobController> secondHandle(&second);
    Frames(1);
    EXPECT_FALSE(secondHandle.Get());
    EXPECT_EQ(AdmobController::Instance(), controller);
    Frames(2);
    // The two loads are the first controller's regular and start interstitials; requests from the
    // second would push the count higher.
    EXPECT_EQ(network.LoadsOf(AdKind::Interstitial), 2) << "only the first controller requests";
}

TEST_F(AdmobControllerTest, TheControllerSurvivesASceneLoadAndKeepsItsAds)
{
    StartLoaded();
    // This object's disappearance proves that the load really cleared the old scene, so the
    // controller's survival means something.
    Handle<SceneObject> transient(&engine.CreateObject("Transient"));
    ASSERT_TRUE(engine.LoadSceneFile(std::string(QUILL_TEST_DATA) + "/ads/next.json"));
    EXPECT_FALSE(transient.Get());
    EXPECT_EQ(AdmobController::Instance(), controller);
    EXPECT_TRUE(InterstitialLoaded());
}

TEST_F(AdmobControllerTest, TheFirstInterstitialShowsAtOnceAndPausesAndSilencesTheGame)
{
    StartLoaded();
    controller->Show(InterstitialType::Interstitial);
    EXPECT_EQ(CountExact("ADS: Start Interstitial "), 1);
    // The ad is on screen before Show returns, but the pause, the silence and IsShowing are
    // checked a frame later, once the opening event has been handled.
    EXPECT_TRUE(network.Screen().interstitial);
    Frames(1); // the opening event, handed to the main thread
    EXPECT_TRUE(controller->IsShowing());
    EXPECT_EQ(Time::TimeScale(), 0.0f);
    EXPECT_EQ(AudioListener::Volume(), 0.0f);
    const int loadsBefore = network.LoadsOf(AdKind::Interstitial);
    CloseTheAd();
    EXPECT_FALSE(controller->IsShowing());
    EXPECT_EQ(Time::TimeScale(), 1.0f);
    EXPECT_EQ(AudioListener::Volume(), 1.0f);
    EXPECT_EQ(network.LoadsOf(AdKind::Interstitial), loadsBefore + 1) << "a new one is requested at once";
    EXPECT_TRUE(controller->WaitingForTwoClicks());
}

TEST_F(AdmobControllerTest, AfterACloseNothingFor20SecondsOfGameTimeThenNothingUntilTwoPressesInTwoFrames)
{
    StartLoaded();
    controller->Show(InterstitialType::Interstitial);
    Frames(1);
    CloseTheAd();
    const double closedAt = controller->LastShowingTime();
    // The replacement ad must be loaded first; otherwise the refused Show below could be due to a
    // missing ad and not to the pacing.
    ASSERT_TRUE(FramesUntil([this] { return InterstitialLoaded(); }));

    auto shows = [this] { return CountExact("ADS: Start Interstitial "); };
    Press();
    Press(); // two presses inside the window do not open it early
    controller->Show(InterstitialType::Interstitial);
    EXPECT_EQ(shows(), 1);

    // Game time stands still while paused: 30 s at time scale 0 do not count.
    Time::SetTimeScale(0);
    // These 30 s would be enough to pass the 20 s window if real time counted, so the loop below
    // has to run the game clock on from where it stood.
    Seconds(30);
    Time::SetTimeScale(1);
    // Runs until game time is strictly more than 20 s after the close, so the window is over
    // whatever the frame length.
    while (Time::GameTime() <= closedAt + 20)
        Frames(1);
    EXPECT_FALSE(controller->WaitingForTwoClicks()) << "the presses above already ended the wait";

    // A fresh ad, then the wait again: past 20 s, one press is not enough, and two presses in
    // one frame are one press.
    controller->Show(InterstitialType::Interstitial);
    EXPECT_EQ(shows(), 2);
    Frames(1);
    CloseTheAd();
    ASSERT_TRUE(FramesUntil([this] { return InterstitialLoaded(); }));
    // 21 s is past the window, so from here on the missing second press is the one thing that
    // holds the ad back.
    Seconds(21);
    Input::QueuePointer(PointerEventKind::Down, { 5, 5 });
    Input::QueuePointer(PointerEventKind::Up, { 5, 5 });
    Input::QueuePointer(PointerEventKind::Down, { 5, 5 });
    Input::QueuePointer(PointerEventKind::Up, { 5, 5 });
    Frames(1);
    controller->Show(InterstitialType::Interstitial);
    EXPECT_EQ(shows(), 2);
    EXPECT_TRUE(controller->WaitingForTwoClicks());
    // The two presses queued in one frame counted as the first, so this one, in a later frame,
    // completes the pair and the next Show goes through.
    Press();
    EXPECT_FALSE(controller->WaitingForTwoClicks());
    controller->Show(InterstitialType::Interstitial);
    EXPECT_EQ(shows(), 3);
}

TEST_F(AdmobControllerTest, SceneLoadingAsksOnEverySecondCall)
{
    // With no ad ever filled, each request to show leaves one not-loaded line, so requests can be
    // counted without an ad opening and starting the pacing.
    Start("interstitial=nofill latency=0");
    Frames(5);
    const int loads = network.LoadsOf(AdKind::Interstitial);
    const char* notLoaded = "ADS: Start Interstitial is null or not yet loaded.";
    std::vector<int> asked;
    for (int i = 0; i < 4; ++i) {
        controller->SceneLoading();
        asked.push_back(log.Count(notLoaded));
    }
    // Running totals after calls 1 to 4: the first and third calls only count, the second and
    // fourth ask.
    EXPECT_EQ(asked, std::vector<int>({ 0, 1, 1, 2 }));
    EXPECT_EQ(controller->LoadingsCount(), 4);
    Frames(5);
    EXPECT_EQ(network.LoadsOf(AdKind::Interstitial), loads) << "a failed interstitial is not loaded again";
}

TEST_F(AdmobControllerTest, AShowTheNetworkRefusesIsLoggedAndReturns)
{
    StartLoaded("interstitial=fail latency=0.25");
    EXPECT_NO_THROW(controller->SceneLoading());
    // The first call only advances the counter; this second one asks for the ad and meets the
    // network's refusal, hence a single FAILED line for two calls.
    EXPECT_NO_THROW(controller->SceneLoading());
    EXPECT_EQ(log.Count("ADS: Start Interstitial FAILED: "), 1);
    Frames(2);
    EXPECT_FALSE(controller->IsShowing());
    // A refused show must leave the game running: with no ad on screen there would be no close to
    // bring the time scale back.
    EXPECT_EQ(Time::TimeScale(), 1.0f);
}

TEST_F(AdmobControllerTest, TheStartInterstitialIsShownOnceAndNeverRequestedAgain)
{
    Start("latency=0");
    // The requests go out in the second frame; the other two leave room for the zero-latency loads
    // to arrive.
    Frames(4);
    controller->Show(InterstitialType::InterstitialStart);
    EXPECT_EQ(CountExact("ADS: Start Interstitial Start"), 1);
    Frames(1);
    EXPECT_TRUE(controller->IsShowing());
    const int loads = network.LoadsOf(AdKind::Interstitial);
    CloseTheAd();
    // Unlike the regular interstitial, whose close requests a new one at once, this close leaves
    // the count alone.
    EXPECT_EQ(network.LoadsOf(AdKind::Interstitial), loads);
    EXPECT_FALSE(controller->InterstitialOf(InterstitialType::InterstitialStart)->IsLoaded());
}

TEST_F(AdmobControllerTest, AnUnknownTypeIsAnArgumentError)
{
    Start();
    // One value past each end of the range: both have to throw and not fall back to one of the
    // real types.
    EXPECT_THROW(controller->Show(static_cast<InterstitialType>(2)), std::out_of_range);
    EXPECT_THROW(controller->Show(static_cast<InterstitialType>(-1)), std::out_of_range);
}

// Sets the banner height as the controller does, for the arithmetic of the published value.
struct HeightProbe : AdmobController {
    using AdmobController::SetAdBannerHeight;
};

TEST_F(AdmobControllerTest, TheBannerHeightKeepsTheLargestButSubscribersHearEachValue)
{
    SceneObject& o = engine.CreateObject("Probe");
    // No frame is run in this test, so the probe's own start-up does not publish a height among
    // the direct calls below.
    auto& probe = o.AddComponent<HeightProbe>();
    std::vector<float> heard;
    probe.OnSetAdBannerHeight.Add([&](float h) { heard.push_back(h); });
    struct Setting {
        float set, stored;
    };
    // 20 after 30 keeps 30, and 45 raises it. 0 clears the stored height, which is why 10 is then
    // accepted although 45 came before, and -5 is stored as 0.
    for (Setting s : { Setting { 30, 30 }, Setting { 20, 30 }, Setting { 45, 45 }, Setting { 0, 0 }, Setting { 10, 10 },
             Setting { -5, 0 } }) {
        probe.SetAdBannerHeight(s.set);
        EXPECT_EQ(probe.AdBannerHeight(), s.stored) << "after setting " << s.set;
    }
    EXPECT_EQ(heard, std::vector<float>({ 30, 20, 45, 0, 10, -5 }));
}

TEST_F(AdmobControllerTest, TheLoadedBannerPublishesItsHeight)
{
    Device::SetScreen(1080, 1920, 420);
    Start();
    std::vector<float> heard;
    // Subscribed before the first frame, so a height published during start-up would be heard as
    // well.
    controller->OnSetAdBannerHeight.Add([&](float h) { heard.push_back(h); });
    ASSERT_TRUE(FramesUntil([this] { return log.Contains("ADS: Banner LoadAd SUCCESS."); }));
    EXPECT_EQ(heard, std::vector<float>({ 150 }));
    EXPECT_EQ(controller->AdBannerHeight(), 150);
    EXPECT_TRUE(network.Screen().banner);
}

TEST_F(AdmobControllerTest, ABannerThatFailsToLoadIsLoggedAndPublishesNothing)
{
    Start("banner=nofill");
    std::vector<float> heard;
    controller->OnSetAdBannerHeight.Add([&](float h) { heard.push_back(h); });
    ASSERT_TRUE(FramesUntil([this] { return log.Contains("ADS: Banner LoadAd FAILED: "); }));
    EXPECT_TRUE(log.Contains("ADS: Banner LoadAd FAILED: No fill"));
    // At the tests' 64 frames a second this is a little over 3 s, longer than the 2 s after which
    // a rewarded video would be requested again.
    Frames(200);
    EXPECT_TRUE(heard.empty());
    EXPECT_EQ(network.LoadsOf(AdKind::Banner), 1) << "nothing retries";
}

TEST_F(AdmobControllerTest, TheAdsOffSwitchStopsEverythingAndRemovesTheBanner)
{
    StartLoaded();
    ASSERT_TRUE(FramesUntil([this] { return network.Screen().banner; }));
    std::vector<float> heard;
    // Added once the banner is up, so its loaded height is not in the list and the single 0 can
    // come only from the switch.
    controller->OnSetAdBannerHeight.Add([&](float h) { heard.push_back(h); });
    AdsStaticData::DisableAds();
    // Checked with no frame in between: the height, the disabled controller and the removed banner
    // all take effect inside DisableAds.
    EXPECT_EQ(heard, std::vector<float>({ 0 }));
    EXPECT_EQ(controller->AdBannerHeight(), 0);
    EXPECT_FALSE(controller->IsEnabled());
    EXPECT_FALSE(network.Screen().banner);
    // Four calls would have asked for an ad twice, so the counter path is covered as well as the
    // direct Show.
    for (int i = 0; i < 4; ++i)
        controller->SceneLoading();
    controller->Show(InterstitialType::Interstitial);
    EXPECT_FALSE(network.Screen().interstitial);
    EXPECT_EQ(log.Count("ADS: Start Interstitial"), 0);
}

TEST_F(AdmobControllerTest, ShowSeesTheFlagEvenWithoutBeingTold)
{
    AdsStaticData::DisableAds(); // before the controller registers: it is never told
    // The interstitial still loads with advertising off, since this helper waits for it; that
    // leaves Show itself to stop a ready ad.
    StartLoaded();
    EXPECT_EQ(network.LoadsOf(AdKind::Banner), 0) << "no banner while advertising is off";
    controller->Show(InterstitialType::Interstitial);
    EXPECT_FALSE(controller->IsEnabled());
    EXPECT_FALSE(network.Screen().interstitial);
}

TEST_F(AdmobControllerTest, SwitchedOffWhileAnInterstitialShowsTheGameStillComesBack)
{
    StartLoaded();
    controller->Show(InterstitialType::Interstitial);
    Frames(1);
    // The controller is switched off while the game is paused and silent. The close must still be
    // handled, or time scale and volume would stay at 0.
    AdsStaticData::DisableAds();
    const int loads = network.LoadsOf(AdKind::Interstitial);
    CloseTheAd();
    EXPECT_EQ(Time::TimeScale(), 1.0f);
    EXPECT_EQ(AudioListener::Volume(), 1.0f);
    EXPECT_EQ(network.LoadsOf(AdKind::Interstitial), loads) << "no reload with advertising off";
    EXPECT_TRUE(controller->WaitingForTwoClicks());
}

TEST_F(AdmobControllerTest, TheNominalBannerHeightRoundsHalvesToEven)
{
    SceneObject& o = engine.CreateObject("Nominal");
    auto& c = o.AddComponent<AdmobController>();
    struct Case {
        float minDp, dpi, pixels;
    };
    // Pixels are minDp * dpi / 160. 50 at 420 gives 131.25, so 131. The halves go to the even
    // neighbour: 1 at 400 is 2.5 and gives 2, 1 at 240 is 1.5 and gives 2, 7 at 80 is 3.5 and
    // gives 4.
    for (Case k : { Case { 50, 320, 100 }, Case { 50, 420, 131 }, Case { 1, 400, 2 }, Case { 1, 240, 2 },
             Case { 3, 80, 2 }, Case { 5, 80, 2 }, Case { 7, 80, 4 } }) {
        Device::SetScreen(1080, 1920, k.dpi);
        c._minDp = k.minDp;
        EXPECT_EQ(c.NominalBannerPixels(), k.pixels) << k.minDp << " at " << k.dpi;
    }
}

} // namespace
