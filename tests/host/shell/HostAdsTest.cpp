// The host's ads: what the local network shows drawn above a small scene of the ads, driven by
// scripts as a person would (the developer panel, the close buttons), the options and the
// analytics command.
#include "ads/AdsStaticData.h"
#include "host/script/ScriptRunner.h"
#include "host/shell/AdsScriptCommands.h"
#include "host/shell/AnalyticsCommand.h"
#include "host/shell/AppScriptCommands.h"
#include "host/shell/HostApp.h"
#include "host/shell/HostOptions.h"
#include "host/shell/HostScriptWorld.h"
#include "platform/analytics/Analytics.h"
#include "platform/capture/ScreenCapture.h"
#include "platform/device/Device.h"
#include "platform/scene/Engine.h"
#include "platform/ui/RectTransform.h"
#include "support/TempFolder.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <unistd.h>

using namespace quill;

namespace {

class AdsRun : public ::testing::Test {
protected:
    void SetUp() override
    {
        Device::Reset();
        // The app's assets with a build order of the ads' own scene.
        const std::filesystem::path assets = dir / "assets";
        std::filesystem::create_directories(assets / "scenes");
        for (const auto& entry : std::filesystem::directory_iterator(QUILL_SOURCE_ASSETS)) {
            if (entry.path().filename() != "scenes")
                std::filesystem::create_directory_symlink(entry.path(), assets / entry.path().filename());
        }
        std::filesystem::copy_file(std::string(QUILL_TEST_DATA) + "/ads/adsdemo.json", assets / "scenes/adsdemo.json");
        std::ofstream(assets / "scenes/build-order.json") << "{ \"scenes\": [\"adsdemo\"] }\n";
        options.headless = true;
        options.assets = assets.string();
        options.dataDir = (dir / "data").string();
        options.devPanel = true;
    }
    void TearDown() override
    {
        runner.reset();
        world.reset();
        app.Stop();
        Device::Reset();
    }
    void Start()
    {
        ASSERT_TRUE(app.Start(options));
        world = std::make_unique<HostScriptWorld>(app);
        runner = std::make_unique<ScriptRunner>(*world, app.TakeStartLog());
        AppScriptCommands::Add(*runner, *world);
        AdsScriptCommands::Add(*runner, *app.Ads());
    }
    ScriptOutcome Run(const std::string& text)
    {
        ScriptParseResult parsed = ScriptParser::Parse(text, "ads.script");
        EXPECT_TRUE(parsed.ok) << parsed.error;
        return runner->Run(parsed.script);
    }

    quilltest::TempFolder folder { "quill-ads" };
    std::filesystem::path dir = folder.Path();
    HostOptions options;
    HostApp app;
    std::unique_ptr<HostScriptWorld> world;
    std::unique_ptr<ScriptRunner> runner;
};

TEST_F(AdsRun, AnInterstitialPausesTheGameAndClosesOnlyAfterItsDelay)
{
    Start();
    ScriptOutcome out = Run("wait 1\n"
                            "expect visible AdBanner\n"
                            "tap DevShowAds\n"
                            "frames 2\n"
                            "expect visible AdInterstitial\n"
                            "expect hidden AdBanner\n"
                            "expect hidden AdInterstitialClose\n"
                            "expect time-scale 0\n"
                            "expect listener-volume 0\n"
                            "wait 3\n"
                            "tap AdInterstitialClose\n"
                            "frames 2\n"
                            "expect hidden AdInterstitial\n"
                            "expect visible AdBanner\n"
                            "expect time-scale 1\n"
                            "expect listener-volume 1\n"
                            "tap DevShowAds\n" // within 20 s of the last one: nothing
                            "frames 2\n"
                            "expect hidden AdInterstitial\n");
    EXPECT_EQ(out.exitCode, 0) << out.message;
}

// The app's screen captures (what a share or a save reads) are the app's frame alone: the
// desktop's stand-in banner is drawn after the capture reads it, so the screen still shows it.
TEST_F(AdsRun, CapturesLeaveTheStandInBannerOut)
{
    Start();
    ASSERT_EQ(Run("wait 1\nexpect visible AdBanner\n").exitCode, 0);
    SDL_Renderer* screen = ScreenCapture::ScreenRenderer();
    const RgbaImage shown = ScreenCapture::ReadAll(screen);
    const RgbaImage captured = ScreenCapture::ReadScreen({ 0, 0, float(shown.Width()), float(shown.Height()) });
    ASSERT_EQ(captured.Width(), shown.Width());
    ASSERT_EQ(captured.Height(), shown.Height());
    const int bannerRows = 168 * shown.Height() / 1920; // the banner's height at this screen's scale
    int differing = 0, differingAbove = 0;
    for (int y = 0; y < shown.Height(); ++y)
        for (int x = 0; x < shown.Width(); x += 7) {
            if (shown.Pixel(x, y) == captured.Pixel(x, y)) continue;
            ++differing;
            if (y < shown.Height() - bannerRows) ++differingAbove; // rows from the top
        }
    EXPECT_GT(differing, 1000); // the banner is not in the capture
    EXPECT_EQ(differingAbove, 0); // and nothing else changed
    EXPECT_NE(app.GetEngine().Find("AdsOverlay/AdBanner"), nullptr);
    ASSERT_EQ(Run("expect visible AdBanner\n").exitCode, 0);
    const RgbaImage after = ScreenCapture::ReadAll(screen);
    int changed = 0;
    for (int y = 0; y < shown.Height(); ++y)
        for (int x = 0; x < shown.Width(); x += 7)
            changed += shown.Pixel(x, y) != after.Pixel(x, y);
    EXPECT_EQ(changed, 0); // the screen shows the banner again
}

TEST_F(AdsRun, RewardedVideosEndAsTheViewerChose)
{
    Start();
    ScriptOutcome out = Run("wait 1\n"
                            "ads rewarded=manual video=2\n"
                            "tap DevShowReward\n"
                            "wait 1\n"
                            "expect visible AdRewarded\n"
                            "expect time-scale 0\n"
                            "tap AdRewardedClose\n" // before the reward: a skip
                            "frames 3\n"
                            "expect hidden AdRewarded\n"
                            "expect log \"RESULT: SKIP\"\n"
                            "expect toast \"To win the award, don't miss the video.\"\n"
                            "wait 1\n"
                            "tap DevShowReward\n"
                            "wait 2.5\n" // the reward moment has passed; the person closes it
                            "ads rewarded=nofill latency=0\n" // the next video, asked for after the result, fails
                            "tap AdRewardedClose\n"
                            "frames 3\n"
                            "expect log \"RESULT: SUCCESS\"\n"
                            "wait 1\n"
                            "tap DevShowReward\n"
                            "frames 1\n"
                            "expect log \"RESULT: FAILED\"\n"
                            "expect toast \"Failed to load the video. Check internet connection\"\n");
    EXPECT_EQ(out.exitCode, 0) << out.message;
}

TEST_F(AdsRun, AdsOffFromTheStartShowNoBannerAndNoInterstitial)
{
    options.noAds = true;
    Start();
    ScriptOutcome out = Run("wait 1\n"
                            "expect hidden AdBanner\n"
                            "tap DevShowAds\n"
                            "frames 2\n"
                            "expect hidden AdInterstitial\n"
                            "expect time-scale 1\n");
    EXPECT_EQ(out.exitCode, 0) << out.message;
    EXPECT_TRUE(Ads::AdsStaticData::AdsDisabled());
    EXPECT_EQ(app.Ads()->Network().LoadsOf(AdKind::Banner), 0) << "no banner is asked for";
    EXPECT_FALSE(runner->LogSinceStart().Contains("ADS: Start Interstitial"));
}

TEST_F(AdsRun, TheScriptCommandRefusesBadWordsBeforeTheRunStarts)
{
    Start();
    ScriptOutcome out = Run("frames 1\nads rewarded=sometimes\n");
    EXPECT_EQ(out.exitCode, 2);
    EXPECT_NE(out.message.find("rewarded takes manual, watch, skip, nofill or fail"), std::string::npos) << out.message;
}

TEST(AdsOptions, AreCheckedWhenTheyAreRead)
{
    struct Case {
        std::vector<const char*> args;
        int code;
        const char* err;
    };
    const std::vector<Case> cases = {
        { { "quillmere", "--ads", "rewarded=watch latency=1" }, -1, "" },
        { { "quillmere", "--ads", "latency=-2" }, 2, "latency takes seconds" },
        { { "quillmere", "--analytics-status", "UnavailableMissing" }, -1, "" },
        { { "quillmere", "--analytics-status", "Missing" }, 2, "--analytics-status" },
        { { "quillmere", "--no-ads", "--dev-panel" }, -1, "" },
    };
    for (const Case& c : cases) {
        HostOptions options;
        std::string out, err;
        EXPECT_EQ(options.Parse(static_cast<int>(c.args.size()), c.args.data(), out, err), c.code) << c.args[1];
        EXPECT_NE(err.find(c.err), std::string::npos) << err;
    }
}

TEST(AnalyticsCommand, PrintsTheEventLogOfTheDataFolder)
{
    quilltest::TempFolder temp("quill-analytics-cmd");
    const auto dir = temp / "data"; // made by the first event
    std::ostringstream out, err;
    EXPECT_EQ(RunAnalyticsCommand({}, dir.string(), out, err), 0);
    EXPECT_NE(out.str().find("0 events in"), std::string::npos) << out.str();
    Analytics::CheckAndFixDependenciesAsync(); // fixes the log file in the data folder
    Analytics::WaitIdle();
    Analytics::LogEvent("INIT_FIREBASE");
    out.str("");
    EXPECT_EQ(RunAnalyticsCommand({}, dir.string(), out, err), 0);
    EXPECT_EQ(out.str().substr(0, out.str().find('\n')), R"({"event":"INIT_FIREBASE","params":{}})");
    EXPECT_NE(out.str().find("1 event in"), std::string::npos);
    EXPECT_EQ(RunAnalyticsCommand({ "extra" }, dir.string(), out, err), 2);
    Analytics::Reset();
    Device::Reset();
}

} // namespace

namespace {

// --safe-area: the scene's content panel is fitted to it when it is switched on, and still ends
// 1.15 nominal banners above the safe area's bottom.
TEST_F(AdsRun, TheContentPanelIsFittedToTheSafeArea)
{
    options.safeArea = Rect { 0, 96, 1080, 1728 }; // 96 pixels cut off at the bottom and the top
    Start();
    ASSERT_EQ(Run("frames 2\n").exitCode, 0);
    SceneObject* content = Engine::Current().Find("Screens/Content");
    ASSERT_TRUE(content);
    RectTransform* rt = content->GetComponent<RectTransform>();
    EXPECT_NEAR(rt->AnchorMin().y, 0.05f, 1e-5);
    EXPECT_NEAR(rt->AnchorMax().y, 0.95f, 1e-5);
    const float nominal = std::nearbyint(50 * 420 / 160.0f); // 131 pixels at the default 420 dpi
    EXPECT_NEAR(rt->SizeDelta().y, -1.15f * nominal, 1e-3);
}

} // namespace
