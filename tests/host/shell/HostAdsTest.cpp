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
#include "platform/log/Log.h"
#include "platform/scene/Engine.h"
#include "platform/ui/RectTransform.h"
#include "support/ScriptedHostTest.h"
#include "support/TempFolder.h"

#include <chrono>
#include <cmath>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

using namespace quill;

namespace {

class AdsRun : public quilltest::ScriptedHostTest {
protected:
    AdsRun()
        : ScriptedHostTest("ads.script")
    {
    }
    void SetUp() override
    {
        ScriptedHostTest::SetUp();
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
    void Start()
    {
        StartHost();
        if (!runner) return;
        AppScriptCommands::Add(*runner, *world);
        AdsScriptCommands::Add(*runner, *app.Ads());
    }

    quilltest::TempFolder folder { "quill-ads" };
    std::filesystem::path dir = folder.Path();
};

TEST_F(AdsRun, AnInterstitialPausesTheGameAndClosesOnlyAfterItsDelay)
{
    Start();
    // While the interstitial is open the time scale is 0, and yet its close button can be tapped
    // after 3 seconds, so its delay must not be counted in scaled time. Closing has to bring back
    // all that opening changed: the banner, the time scale and the volume. The second tap on
    // DevShowAds comes a few frames after the close, well within the 20 seconds.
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

// A full-screen ad's picture keeps its proportions on a squarer screen, whole on the screen, and
// its words stay on it: stretched, the tablet's mascot was squashed and the words lay on the tiles.
TEST_F(AdsRun, AFullScreenAdKeepsItsPictureWholeOnATablet)
{
    options.screenWidth = 768;
    options.screenHeight = 1024;
    Start();
    ASSERT_EQ(Run("wait 1\ntap DevShowAds\nframes 3\nexpect visible AdInterstitial\n").exitCode, 0);
    SceneObject* art = Engine::Current().Find("AdsOverlay/AdInterstitial/Art");
    SceneObject* line = Engine::Current().Find("AdsOverlay/AdInterstitial/Art/Line");
    ASSERT_TRUE(art && line);
    auto box = [](SceneObject* o) {
        const auto c = o->GetComponent<RectTransform>()->WorldCorners();
        return Rect { c[0].x, c[0].y, c[2].x - c[0].x, c[2].y - c[0].y };
    };
    const Rect a = box(art), l = box(line);
    EXPECT_NEAR(a.width / a.height, 1080.0f / 1920.0f, 1e-3);
    EXPECT_NEAR(a.height, 1024.0f, 1.0f); // as high as the screen, with bars at its sides
    EXPECT_GE(a.x, -0.5f);
    EXPECT_LE(a.XMax(), 768.5f);
    // The words in the picture's lower band, under its lower tiles (which end 0.22 of its height above its foot).
    EXPECT_GE(l.x, a.x);
    EXPECT_LE(l.XMax(), a.XMax());
    EXPECT_LE(l.YMax() - a.y, 0.22f * a.height);
}

TEST_F(AdsRun, RewardedVideosEndAsTheViewerChose)
{
    Start();
    // Three requests go through the three results in one run. With video=2 the first close, after
    // 1 second, comes before the reward, and the second, after 2.5 seconds, comes past it. The
    // third request has no video to show and fails at once, so its result is expected after a
    // single frame.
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
    // Set before Start, because the option has to hold from the first load: one banner request
    // during the start would already break the count of 0 below.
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
    // The hidden banner in the script could also be one that was loaded and not shown; the count
    // of loads rules that out.
    EXPECT_EQ(app.Ads()->Network().LoadsOf(AdKind::Banner), 0) << "no banner is asked for";
    EXPECT_FALSE(runner->LogSinceStart().Contains("ADS: Start Interstitial"));
}

TEST_F(AdsRun, TheScriptCommandRefusesBadWordsBeforeTheRunStarts)
{
    Start();
    // The word "sometimes" is none of the five the message lists. Code 2 stands for a refused
    // script, where the other scripts expect 0.
    ScriptOutcome out = Run("frames 1\nads rewarded=sometimes\n");
    EXPECT_EQ(out.exitCode, 2);
    EXPECT_NE(out.message.find("rewarded takes manual, watch, skip, nofill or fail"), std::string::npos) << out.message;
}

TEST(AdsOptions, AreCheckedWhenTheyAreRead)
{
    struct Case {
        std::vector<const char*> args;
        // -1 means the options were read and the program may go on, 2 that a value was refused.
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
        // The first argument is the program's name, as in a real command line, so the second one
        // labels a failing row.
        EXPECT_EQ(options.Parse(static_cast<int>(c.args.size()), c.args.data(), out, err), c.code) << c.args[1];
        EXPECT_NE(err.find(c.err), std::string::npos) << err;
    }
}

TEST(AdsOptions, AreReadOnceIntoTheNetworksSettings)
{
    HostOptions options;
    std::string out, err;
    const char* args[] = { "quillmere", "--ads", "rewarded=watch latency=1" };
    ASSERT_EQ(options.Parse(3, args, out, err), -1) << err;
    EXPECT_EQ(options.ads.Words(), "rewarded=watch latency=1");
    EXPECT_EQ(options.ads.Config().rewarded, RewardedOutcome::Watch);
    EXPECT_FLOAT_EQ(options.ads.Config().latency, 1.0f);
    EXPECT_EQ(options.ads.Config().interstitial, AdNetworkConfig {}.interstitial);

    // Words set again start from the defaults; wrong ones keep their message for the start's log.
    options.ads = "interstitial=nofill latency=-2";
    EXPECT_NE(options.ads.Error().find("latency takes seconds"), std::string::npos) << options.ads.Error();
    options.ads = "interstitial=nofill";
    EXPECT_EQ(options.ads.Error(), "");
    EXPECT_EQ(options.ads.Config().rewarded, AdNetworkConfig {}.rewarded);
    EXPECT_EQ(options.ads.Config().interstitial, InterstitialOutcome::NoFill);
}

TEST(AnalyticsCommand, PrintsTheEventLogOfTheDataFolder)
{
    quilltest::TempFolder temp("quill-analytics-cmd");
    const auto dir = temp / "data"; // made by the first event
    std::ostringstream out, err;
    // The folder does not exist yet, and the command still has to succeed and report 0 events.
    EXPECT_EQ(RunAnalyticsCommand({}, dir.string(), out, err), 0);
    EXPECT_NE(out.str().find("0 events in"), std::string::npos) << out.str();
    Analytics::CheckAndFixDependenciesAsync(); // fixes the log file in the data folder
    // The call above works in the background, so the event waits until it is done.
    Analytics::WaitIdle();
    // Analytics is not given the folder anywhere in this test. The event lands there through what
    // the command call at the top set up, so that call has to stay ahead of the logging.
    Analytics::LogEvent("INIT_FIREBASE");
    out.str("");
    EXPECT_EQ(RunAnalyticsCommand({}, dir.string(), out, err), 0);
    // Only the first line is compared: events come first, one JSON object to a line, and the
    // summary with the count follows.
    EXPECT_EQ(out.str().substr(0, out.str().find('\n')), R"({"event":"INIT_FIREBASE","params":{}})");
    EXPECT_NE(out.str().find("1 event in"), std::string::npos);
    // The command takes no arguments, so a single extra one is refused with 2.
    EXPECT_EQ(RunAnalyticsCommand({ "extra" }, dir.string(), out, err), 2);
    // Both keep their state for the whole process, so a later test would otherwise still see this
    // folder.
    Analytics::Reset();
    Device::Reset();
}

// What is not the app's own log is refused with its reason, and only lines as the app writes
// them are counted: never "0 events" and success for what is no log.
TEST(AnalyticsCommand, RefusesWhatIsNotALogAndCountsOnlyEventLines)
{
    namespace fs = std::filesystem;
    const std::string good = R"({"event":"INIT_FIREBASE","params":{}})";
    struct Case {
        const char* name;
        std::function<void(const fs::path& data)> make;
        int code;
        const char* out; // in standard output
        const char* err; // in standard error
    } cases[] = {
        { "no data folder yet", [](const fs::path&) {}, 0, "0 events in", "" },
        { "a data folder that is a file", [](const fs::path& d) { std::ofstream(d) << "x"; }, 1, "",
            "is not a folder" },
        { "a data folder that links to nothing",
            [](const fs::path& d) { fs::create_directory_symlink(d.string() + "-gone", d); }, 1, "",
            "is a link to nothing" },
        { "a log that links to nothing",
            [](const fs::path& d) {
                fs::create_directories(d);
                fs::create_symlink("gone", d / "analytics.jsonl");
            },
            1, "", "it is a symbolic link, not a file" },
        { "a log that is a FIFO",
            [](const fs::path& d) {
                fs::create_directories(d);
                ASSERT_EQ(::mkfifo((d / "analytics.jsonl").c_str(), 0600), 0);
            },
            1, "", "it is a FIFO, not a regular file" },
        { "a log that is a folder", [](const fs::path& d) { fs::create_directories(d / "analytics.jsonl"); }, 1, "",
            "it is a directory" },
        { "random bytes",
            [](const fs::path& d) {
                fs::create_directories(d);
                std::ofstream out(d / "analytics.jsonl", std::ios::binary);
                std::uint32_t x = 12345;
                for (int i = 0; i < 100000; ++i) {
                    x = x * 1664525u + 1013904223u;
                    out.put(static_cast<char>(x >> 24));
                }
            },
            1, "0 events in", "not an event line" },
        { "one event among other lines",
            [&](const fs::path& d) {
                fs::create_directories(d);
                std::ofstream(d / "analytics.jsonl") << good << "\n{\"event\":\"\",\"params\":{}}\n"
                                                     << "{\"event\":\"A\",\"params\":{}}x\n\n";
            },
            1, "1 event in", "2 lines of" },
    };
    for (const Case& c : cases) {
        quilltest::TempFolder temp("quill-analytics-cmd");
        const fs::path data = temp / "data";
        c.make(data);
        std::ostringstream out, err;
        EXPECT_EQ(RunAnalyticsCommand({}, data.string(), out, err), c.code) << c.name << ": " << err.str();
        EXPECT_NE(out.str().find(c.out), std::string::npos) << c.name << ": " << out.str();
        EXPECT_NE(err.str().find(c.err), std::string::npos) << c.name << ": " << err.str();
        Device::Reset();
    }
}

// A FIFO in the log's place (nothing reads it) fails the event with one line; the worker that
// logs it never blocks, so the run's exit has nothing to wait for.
TEST(Analytics, AFifoInTheLogsPlaceFailsTheEventAtOnce)
{
    quilltest::TempFolder temp("quill-analytics-fifo");
    Device::SetDataFolder(temp.Path());
    ASSERT_EQ(::mkfifo((temp / "analytics.jsonl").c_str(), 0600), 0);
    Analytics::CheckAndFixDependenciesAsync();
    ASSERT_TRUE(Analytics::WaitIdle());
    LogCapture log;
    auto logged = std::async(std::launch::async, [] { Analytics::LogEvent("INIT_FIREBASE"); });
    if (logged.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
        const int reader = ::open((temp / "analytics.jsonl").c_str(), O_RDONLY | O_NONBLOCK); // lets it go on
        logged.wait();
        ::close(reader);
        FAIL() << "the event's open waited for a reader of the FIFO";
    }
    EXPECT_TRUE(log.Contains("it is a FIFO, not a regular file"));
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
    // The screen is 96 + 1728 + 96 = 1920 pixels high, so the safe area starts at 96 / 1920 = 0.05
    // and ends at 1824 / 1920 = 0.95 of it.
    EXPECT_NEAR(rt->AnchorMin().y, 0.05f, 1e-5);
    EXPECT_NEAR(rt->AnchorMax().y, 0.95f, 1e-5);
    // 50 * 420 / 160 is 131.25, which rounds to 131.
    const float nominal = std::nearbyint(50 * 420 / 160.0f); // 131 pixels at the default 420 dpi
    // With the anchors stretched, the size delta is added to the height between them, so a
    // negative value shortens the panel: -1.15 * 131 = -150.65 pixels.
    EXPECT_NEAR(rt->SizeDelta().y, -1.15f * nominal, 1e-3);
}

} // namespace
