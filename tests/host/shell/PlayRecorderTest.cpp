// --record: a play in a real window (SDL's offscreen driver, its mouse fed through SDL's own
// event queue) comes out as a script that the program, headless on a fresh data folder, replays
// to the same stored values and the same last screen.
#include "host/shell/PlayRecorder.h"

#include "host/desktop/DesktopServices.h"
#include "host/desktop/SqlitePrefs.h"
#include "host/script/ScriptParser.h"
#include "host/script/ScriptRunner.h"
#include "host/shell/HostApp.h"
#include "host/shell/HostScriptWorld.h"
#include "platform/audio/Microphone.h"
#include "platform/capture/PngCodec.h"
#include "platform/capture/ScreenCapture.h"
#include "platform/device/Device.h"
#include "platform/prefs/PrefsStore.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/Texture.h"
#include "support/TempFolder.h"
#include "support/WindowMouse.h"

#include <SDL.h>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

using namespace quill;
namespace fs = std::filesystem;

namespace {

std::string ReadText(const fs::path& file)
{
    std::ifstream in(file);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::vector<std::pair<std::string, PrefsValue>> StoredIn(const fs::path& dataDir)
{
    SqlitePrefs store(dataDir / SqlitePrefs::DefaultFileName);
    return store.Entries();
}

// The program on a recorded script, headless, in the folder; its exit code.
int Replay(const fs::path& folder, const std::string& script, const std::string& dataDir, const std::string& more = "")
{
    const std::string command = "cd '" + folder.string() + "' && '" QUILL_HOST_PROGRAM "' --headless --data-dir '"
        + dataDir + "'" + more + " --script '" + script + "' > '" + dataDir + ".log' 2>&1";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// On a CPU renderer the window is drawn by the same rasteriser as the headless screen: the same
// play ends on the same pixels, to the bit.
int RowsThatDiffer(const RgbaImage& a, const RgbaImage& b)
{
    if (a.Width() != b.Width() || a.Height() != b.Height()) return std::max(a.Height(), b.Height());
    int rows = 0;
    for (int y = 0; y < a.Height(); ++y)
        rows += std::memcmp(a.Row(y), b.Row(y), static_cast<size_t>(a.Pitch())) != 0;
    return rows;
}

class PlayRecorderWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        Device::Reset();
        options.videoDriver = "offscreen";
        options.dataDir = (dir / "window").string();
        options.record = (dir / "play.script").string();
        options.ads = "interstitial=nofill rewarded=manual video=1";
        SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
    }
    void TearDown() override
    {
        app.Stop();
        Microphone::Reset();
        SDL_ResetHint(SDL_HINT_RENDER_DRIVER);
        PrefsStore::Use(nullptr);
        Texture::ClearCache();
        Device::Reset();
    }

    // Frames at the pace of the window, so the microphone's feed runs as long as the play does.
    void Frames(int n)
    {
        for (int i = 0; i < n; ++i) {
            const Uint64 begin = SDL_GetPerformanceCounter();
            app.StepFrame(ScriptRunner::FrameStep);
            const double spent
                = static_cast<double>(SDL_GetPerformanceCounter() - begin) / SDL_GetPerformanceFrequency();
            if (spent < ScriptRunner::FrameStep)
                SDL_Delay(static_cast<Uint32>((ScriptRunner::FrameStep - spent) * 1000));
        }
    }
    void Push(Uint32 type, Vec2 windowPoint)
    {
        quilltest::PushLeftButton(app.GetDisplay().Window(), type, windowPoint);
    }
    Vec2 WindowPointOf(const std::string& target)
    {
        HostScriptWorld world(app);
        TargetInfo info = world.FindTarget(target);
        EXPECT_EQ(info.status, TargetStatus::Found) << target;
        return app.GetDisplay().Mapping().ScreenToWindow(info.screenPoint);
    }
    // The mouse pressed on the point for some frames, then let go, then a frame more.
    void Press(Vec2 windowPoint, int frames)
    {
        Push(SDL_MOUSEBUTTONDOWN, windowPoint);
        Frames(frames);
        Push(SDL_MOUSEBUTTONUP, windowPoint);
        Frames(2);
    }
    void Click(const std::string& target, int framesAfter)
    {
        Press(WindowPointOf(target), 1);
        Frames(framesAfter);
    }
    bool Visible(const std::string& target)
    {
        HostScriptWorld world(app);
        TargetInfo info = world.FindTarget(target);
        return info.status == TargetStatus::Found && info.hiddenBy.empty();
    }

    quilltest::TempFolder folder { "quill-record" };
    fs::path dir = folder.Path();
    HostOptions options;
    HostApp app { DesktopServices() };
};

} // namespace

TEST(PlayRecorder, TheStartLinesOfAReplaySetTheOptionsTheyStandFor)
{
    quilltest::TempFolder temp("quill-replay-start");
    const fs::path script = temp / "play.script";
    std::ofstream(script) << "seed 3\nlang ru\nads rewarded=watch\nads latency=1\nframes 1\nads video=9\n";
    HostOptions options;
    options.ads = "banner=nofill";
    PlayRecorder::ApplyStart(script, options);
    EXPECT_EQ(options.seed, 3u);
    EXPECT_EQ(options.language, SystemLanguage::Russian);
    // The script's ads words follow those of --ads, up to the first other command.
    EXPECT_EQ(options.ads.Words(), "banner=nofill rewarded=watch latency=1");
    EXPECT_FALSE(options.ads.Config().bannerFill);
    EXPECT_EQ(options.ads.Config().rewarded, RewardedOutcome::Watch);
    EXPECT_FLOAT_EQ(options.ads.Config().latency, 1.0f);
    EXPECT_NE(options.ads.Config().video, 9.0f);
}

TEST(PlayRecorder, SecondsReadBackAsTheSameNumberOfFrames)
{
    for (int frames = 1; frames <= 3600; ++frames) {
        const std::string seconds = PlayRecorder::Seconds(frames);
        float value = 0;
        ASSERT_TRUE(ScriptParser::ReadFloat(seconds, value)) << seconds;
        ASSERT_EQ(ScriptRunner::FramesFor(value), frames) << seconds;
    }
    EXPECT_EQ(PlayRecorder::Seconds(30), "0.5");
    EXPECT_EQ(PlayRecorder::Seconds(60), "1");
}

TEST_F(PlayRecorderWindow, ARecordFileThatCannotBeWrittenIsOneErrorAndNoStart)
{
    options.record = (dir / "no such folder" / "play.script").string();
    LogCapture log;
    EXPECT_FALSE(app.Start(options));
    ASSERT_EQ(log.Errors().size(), 1u);
    EXPECT_NE(log.Errors()[0].find("Record: cannot write '" + options.record + "'"), std::string::npos)
        << log.Errors()[0];
    EXPECT_EQ(app.GetDisplay().Window(), nullptr) << "no window opens";
    EXPECT_FALSE(fs::exists(dir / "window" / SqlitePrefs::DefaultFileName)) << "nothing is stored";
}

// The policy accepted, a tap on nothing, the microphone's permission asked and allowed, a voice
// held to the record button, then the board's bonus star opened for a rewarded video watched to
// its reward: the replay passes the recorder's own expect lines, stores what the window stored
// and ends on the same picture.
TEST_F(PlayRecorderWindow, APlayInTheWindowReplaysHeadlessToTheSameStoreAndScreen)
{
    ASSERT_TRUE(app.Start(options));
    ASSERT_NE(app.GetDisplay().Window(), nullptr) << "no window on the offscreen driver";
    ASSERT_TRUE(Microphone::FeedFile(fs::path(QUILL_TEST_DATA) / "audio" / "voice.wav")); // the "device"

    Frames(30);
    Click("PolicyOk", 40);
    Click("btnPlay", 60);
    const Rect v = app.GetDisplay().Mapping().Viewport();
    Press(v.Center(), 1); // the middle of the menu: nothing there
    Frames(10);
    // The cut-short case: what is written so far replays on its own.
    fs::copy_file(dir / "play.script", dir / "partial.script");

    Click("ModeButton0", 10);
    ASSERT_TRUE(Visible("PermissionDialog"));
    Click("PermissionAllow", 30);
    Click("ModeButton0", 60);
    ASSERT_TRUE(Visible("RecordButton"));
    Press(WindowPointOf("RecordButton"), 60);
    Frames(150);
    ASSERT_TRUE(Visible("ResultPanel"));
    Click("RestartButton", 60);
    Click("btnPlay", 60);
    Click("ModeButton2", 60);
    Click("BonusStar", 5);
    ASSERT_TRUE(Visible("Popup"));
    Click("PopupYes", 20);
    ASSERT_TRUE(Visible("AdRewarded"));
    Frames(80); // past the reward
    Click("AdRewardedClose", 40);
    ASSERT_TRUE(Visible("BonusStar"));
    ASSERT_FALSE(Visible("BonusStar/lock"));
    Frames(20);

    const auto stored = PrefsStore::Backend().Entries();
    const RgbaImage last = ScreenCapture::ReadAll(app.GetDisplay().Renderer());
    ASSERT_FALSE(last.Empty());
    app.Stop();
    Microphone::Reset();

    const std::string script = ReadText(dir / "play.script");
    for (const char* line : { "\nseed 1\n", "\npermission reset\n", "\ntap PolicyOk\n", "\ntap PermissionAllow\n",
             "\nhold RecordButton 1\n", "\ntap AdRewardedClose\n", "\nexpect pref rubbish_star 1\n",
             "  # nothing takes a press here\n" })
        EXPECT_NE(script.find(line), std::string::npos) << "no \"" << line << "\" in:\n" << script;
    const std::string mic = "mic " + (dir / "play-mic-1.wav").string() + "\nhold RecordButton";
    EXPECT_NE(script.find(mic), std::string::npos) << script;
    EXPECT_TRUE(fs::file_size(dir / "play-mic-1.wav") > 44 + 4 * 22050 / 2) << "half a second of voice at least";

    std::ofstream(dir / "play.script", std::ios::app) << "screenshot " << (dir / "replay.png").string() << "\n";
    ASSERT_EQ(Replay(dir, "play.script", "replay"), 0) << ReadText(dir / "replay.log") << script;
    EXPECT_EQ(StoredIn(dir / "replay"), stored);

    PngDecodeResult replayed = PngCodec::DecodeFile(dir / "replay.png");
    ASSERT_TRUE(replayed.ok) << replayed.error;
    EXPECT_EQ(RowsThatDiffer(last, replayed.image), 0);

    // Cut short after the menu: the lines written so far replay, and store the policy's acceptance.
    ASSERT_EQ(Replay(dir, "partial.script", "partial"), 0) << ReadText(dir / "partial.log");
    const auto partial = StoredIn(dir / "partial");
    EXPECT_NE(std::find(partial.begin(), partial.end(), std::pair<std::string, PrefsValue>("PrivacyPolicyAccepted", 1)),
        partial.end());
}

// A press that moves is a drag from the middle of what it pressed to where it was let go, and so
// is any press on a slider: the gallery's slider, dragged and clicked in the window, ends where
// the replay drags it. The start scene is an
// option no script line sets, so the script's first comment gives it to the replay.
TEST_F(PlayRecorderWindow, ADraggedSliderEndsWhereTheReplayDragsIt)
{
    options.startScene = "gallery";
    ASSERT_TRUE(app.Start(options));
    ASSERT_NE(app.GetDisplay().Window(), nullptr) << "no window on the offscreen driver";
    Frames(10);
    const Vec2 from = WindowPointOf("Slider") + Vec2 { -20, 3 };
    SDL_Window* window = app.GetDisplay().Window();
    Push(SDL_MOUSEBUTTONDOWN, from);
    Frames(1);
    Vec2 at = from;
    for (int i = 1; i <= 20; ++i) {
        at = from + Vec2 { 5.0f * i, i % 3 == 0 ? 1.0f : 0.0f };
        quilltest::PushMotion(window, at, true);
        Frames(1);
    }
    Push(SDL_MOUSEBUTTONUP, at);
    Frames(20);
    // A click beside the middle sets the slider there: a drag as well, however short.
    Press(WindowPointOf("Slider") + Vec2 { -60, 0 }, 1);
    Frames(20);
    const RgbaImage last = ScreenCapture::ReadAll(app.GetDisplay().Renderer());
    app.Stop();

    const std::string script = ReadText(dir / "play.script");
    EXPECT_NE(script.find(" --scene gallery --script "), std::string::npos) << script;
    const size_t drag = script.find("\ndrag Slider ");
    ASSERT_NE(drag, std::string::npos) << script;
    EXPECT_NE(script.find("\ndrag Slider ", drag + 1), std::string::npos) << "the click is a drag too:\n" << script;
    std::ofstream(dir / "play.script", std::ios::app) << "screenshot " << (dir / "replay.png").string() << "\n";
    ASSERT_EQ(Replay(dir, "play.script", "replay", " --scene gallery"), 0) << ReadText(dir / "replay.log") << script;
    PngDecodeResult replayed = PngCodec::DecodeFile(dir / "replay.png");
    ASSERT_TRUE(replayed.ok) << replayed.error;
    EXPECT_EQ(RowsThatDiffer(last, replayed.image), 0) << script;
}
