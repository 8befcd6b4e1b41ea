// The host in a real window, on SDL's offscreen video driver: mouse clicks in window points
// reach the widgets through the letterbox, clicks on the bars reach nothing, and the window
// wears the app icon and shakes when the app vibrates.
#include "foundation/Vibration.h"
#include "host/desktop/DesktopServices.h"
#include "host/script/SceneQuery.h"
#include "host/script/ScriptRunner.h"
#include "host/shell/HostApp.h"
#include "host/shell/HostScriptWorld.h"
#include "platform/audio/Microphone.h"
#include "platform/device/Device.h"
#include "platform/log/Log.h"
#include "platform/prefs/PrefsStore.h"
#include "platform/scene/SceneObject.h"
#include "platform/time/Time.h"
#include "platform/ui/Label.h"
#include "platform/ui/Texture.h"
#include "support/TempFolder.h"
#include "support/WindowMouse.h"

#include <SDL.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <set>
#include <unistd.h>

using namespace quill;
namespace fs = std::filesystem;

namespace {

class HostWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        Device::Reset();
        options.videoDriver = "offscreen";
        options.dataDir = dir.string();
        options.seed = 1;
        options.startScene = "gallery";
        // SDL's own software renderer: the same on every machine, with no GL driver behind it.
        SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
    }
    void TearDown() override
    {
        app.Stop();
        SDL_ResetHint(SDL_HINT_RENDER_DRIVER);
        PrefsStore::Use(nullptr);
        Texture::ClearCache();
        Device::Reset();
    }

    // The left button going down or up at a point of the window, in window points, as SDL
    // reports the mouse.
    void PushButton(Uint32 type, Vec2 point) { quilltest::PushLeftButton(app.GetDisplay().Window(), type, point); }
    // A left click, a frame for each half and one after.
    void Click(Vec2 point)
    {
        for (Uint32 type : { SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP }) {
            PushButton(type, point);
            app.StepFrame(1.0f / 60.0f);
        }
        app.StepFrame(1.0f / 60.0f);
    }
    std::string Counter()
    {
        SceneObject* label = app.GetEngine().Find("Canvas/Panel/CounterLabel");
        return label && label->GetComponent<Label>() ? label->GetComponent<Label>()->Text() : "(no label)";
    }

    quilltest::TempFolder folder { "quill-host-window" };
    fs::path dir = folder.Path();
    HostOptions options;
    HostApp app { DesktopServices() };
};

} // namespace

TEST_F(HostWindow, MouseClicksReachTheButtonUnderThemThroughTheLetterbox)
{
    ASSERT_TRUE(app.Start(options));
    ASSERT_FALSE(app.GetDisplay().Headless()) << "no window on the offscreen driver";
    for (int i = 0; i < 3; ++i)
        app.StepFrame(1.0f / 60.0f); // drawn and presented: the mapping is the window's
    const Letterbox& box = app.GetDisplay().Mapping();
    ASSERT_LT(box.Scale(), 1.0f) << "the window should be smaller than the phone screen";

    SceneObject* button = app.GetEngine().Find("Canvas/Panel/CounterButton");
    ASSERT_NE(button, nullptr);
    const Vec2 centre = box.ScreenToWindow(SceneQuery::ScreenCentre(*button));
    EXPECT_EQ(Counter(), "Taps: 0");
    Click(centre);
    EXPECT_EQ(Counter(), "Taps: 1");

    // A click on a bar beside the screen, or above it, reaches nothing.
    const Rect v = box.Viewport();
    if (v.x >= 2) Click({ v.x / 2, centre.y });
    if (v.y >= 2) Click({ centre.x, v.y / 2 });
    EXPECT_EQ(Counter(), "Taps: 1");
    Click(centre);
    EXPECT_EQ(Counter(), "Taps: 2");
}

// The phone turned while the window shows it: the window takes the new shape, the scene is drawn
// on the new screen and a click still reaches the button under it.
TEST_F(HostWindow, TurningThePhoneReshapesTheWindowAndClicksStillLand)
{
    for (bool sdlRenderer : { false, true }) { // our rasteriser's window surface, SDL's screen texture
        SCOPED_TRACE(sdlRenderer ? "SDL's renderer" : "our rasteriser");
        options.keepSdlRenderer = sdlRenderer;
        ASSERT_TRUE(app.Start(options));
        ASSERT_FALSE(app.GetDisplay().Headless()) << "no window on the offscreen driver";
        app.StepFrame(1.0f / 60.0f);
        ASSERT_TRUE(app.ResizeScreen(1920, 1080));
        for (int i = 0; i < 3; ++i)
            app.StepFrame(1.0f / 60.0f);
        EXPECT_EQ(Device::ScreenWidth(), 1920);
        EXPECT_EQ(Device::Orientation(), ScreenOrientation::LandscapeLeft);
        int w = 0, h = 0;
        SDL_GetWindowSize(app.GetDisplay().Window(), &w, &h);
        EXPECT_GT(w, h) << "the window is on its side too";
        SceneObject* button = app.GetEngine().Find("Canvas/Panel/CounterButton");
        ASSERT_NE(button, nullptr);
        const std::string before = Counter();
        Click(app.GetDisplay().Mapping().ScreenToWindow(SceneQuery::ScreenCentre(*button)));
        EXPECT_NE(Counter(), before) << "the click reached the button";
        EXPECT_FALSE(app.ResizeScreen(0, 1080)) << "no screen of nothing";
        EXPECT_EQ(app.GetDisplay().ScreenWidth(), 1920);
        app.Stop();
        Device::Reset();
    }
}

// A still window draws nothing new, and between frames the loop sleeps until the person does
// something: a click ends the sleep at once and reaches the widgets.
TEST_F(HostWindow, AStillWindowDrawsNothingAndAClickEndsTheSleepAtOnce)
{
    ASSERT_TRUE(app.Start(options));
    ASSERT_FALSE(app.GetDisplay().Headless()) << "no window on the offscreen driver";
    Time::SetTimeScale(0); // the gallery's endless animations stand still
    for (int i = 0; i < 5; ++i)
        app.StepFrame(1.0f / 60.0f);
    const int drawn = app.FramesDrawn();
    for (int i = 0; i < 10; ++i)
        app.StepFrame(1.0f / 60.0f);
    EXPECT_EQ(app.FramesDrawn(), drawn);

    SceneObject* button = app.GetEngine().Find("Canvas/Panel/CounterButton");
    ASSERT_NE(button, nullptr);
    const Vec2 centre = app.GetDisplay().Mapping().ScreenToWindow(SceneQuery::ScreenCentre(*button));
    for (Uint32 type : { SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP }) {
        PushButton(type, centre);
        EXPECT_TRUE(app.SleepBetweenFrames(30.0)); // returns with the event, not after 30 s
        app.StepFrame(1.0f / 60.0f);
    }
    EXPECT_EQ(Counter(), "Taps: 1");
    EXPECT_GT(app.FramesDrawn(), drawn); // the press tints the button and the count changes
    EXPECT_FALSE(app.SleepBetweenFrames(0.001)); // nothing more came
    Time::SetTimeScale(1);
}

TEST_F(HostWindow, ClosingTheWindowOrEscapeStopsAScriptAndEscapeIsTheBackKeyOtherwise)
{
    // While a script plays, the keyboard is not the app's: Escape stops the run, as the close
    // button does. Without a script Escape is the back key (the gallery quits on it).
    struct Case {
        Uint32 type;
        const char* reason;
    } cases[] = {
        { SDL_QUIT, "interrupted: the window was closed after 1 frames" },
        { SDL_KEYDOWN, "interrupted: Escape was pressed after 1 frames" },
    };
    for (const Case& c : cases) {
        options.script = "stop.script";
        ASSERT_TRUE(app.Start(options));
        ASSERT_FALSE(app.GetDisplay().Headless());
        HostScriptWorld world(app);
        ScriptRunner runner(world);
        SDL_Event e {};
        e.type = c.type;
        e.key.keysym.sym = SDLK_ESCAPE;
        SDL_PushEvent(&e);
        ScriptOutcome out = runner.Run(ScriptParser::Parse("frames 1000000\n", "stop.script").script);
        EXPECT_EQ(out.exitCode, 130);
        EXPECT_EQ(out.message, std::string("stop.script:1: frames 1000000: ") + c.reason);
        EXPECT_FALSE(app.GetEngine().Find("Canvas") == nullptr);
        app.Stop();
    }
    options.script.clear();
    ASSERT_TRUE(app.Start(options));
    SDL_Event e {};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = SDLK_ESCAPE;
    SDL_PushEvent(&e);
    app.StepFrame(1.0f / 60.0f);
    EXPECT_TRUE(app.QuitRequested());
    EXPECT_EQ(app.StopCode(), 0);
}

// --mic feeds a file, or silence, to the microphone in a window as headless; a file that cannot
// be read stops the start with one line naming it; the next start has the device again.
TEST_F(HostWindow, TheMicOptionFeedsAFileOrSilenceInAWindow)
{
    for (const std::string& mic : { std::string(QUILL_TEST_DATA) + "/audio/voice.wav", std::string("silence") }) {
        SCOPED_TRACE(mic);
        options.mic = mic;
        ASSERT_TRUE(app.Start(options));
        ASSERT_NE(app.GetDisplay().Window(), nullptr);
        EXPECT_TRUE(Microphone::FeedingFile());
        ASSERT_TRUE(Microphone::Start("", true, 1, 44100));
        for (int i = 0; i < 3 && Microphone::GetPosition("") == 0; ++i)
            app.StepFrame(1.0f / 60.0f);
        EXPECT_GT(Microphone::GetPosition(""), 0); // the feed delivers as a device would
        Microphone::End("");
        app.Stop();
        EXPECT_FALSE(Microphone::FeedingFile());
    }
    options.mic = (dir / "missing.wav").string();
    LogCapture log;
    EXPECT_FALSE(app.Start(options));
    int named = 0; // beside it, a machine without a sound card says so too
    for (const std::string& line : log.Errors())
        named += line.find("--mic: cannot feed '" + options.mic + "'") != std::string::npos;
    EXPECT_EQ(named, 1);
}

TEST_F(HostWindow, TheWindowWearsTheAppIconOnceItsFirstFrameShows)
{
    ASSERT_TRUE(app.Start(options));
    ASSERT_FALSE(app.GetDisplay().Headless()) << "no window on the offscreen driver";
    EXPECT_TRUE(app.GetDisplay().Icon().empty());
    app.StepFrame(1.0f / 60.0f); // made on a worker from here, and worn when it is ready
    for (int i = 0; i < 600 && app.GetDisplay().Icon().empty(); ++i) {
        SDL_Delay(1);
        app.StepFrame(1.0f / 60.0f);
    }
    EXPECT_EQ(app.GetDisplay().Icon(), fs::path(QUILL_SOURCE_ASSETS) / "icon.png");

    // A file that is not a picture leaves the icon as it was and says which file it was.
    const fs::path notPicture = dir / "icon.png";
    fs::create_directories(dir);
    std::ofstream(notPicture) << "not a picture";
    LogCapture log;
    EXPECT_FALSE(app.GetDisplay().SetIcon(notPicture));
    EXPECT_FALSE(app.GetDisplay().SetIcon(dir / "missing.png"));
    EXPECT_EQ(app.GetDisplay().Icon(), fs::path(QUILL_SOURCE_ASSETS) / "icon.png");
    const std::vector<std::string> errors = log.Errors();
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_NE(errors[0].find(notPicture.string()), std::string::npos) << errors[0];
    EXPECT_NE(errors[1].find("missing.png"), std::string::npos) << errors[1];
}

TEST_F(HostWindow, AVibrationShakesTheWindowSidewaysAndLeavesItWhereItWas)
{
    ASSERT_TRUE(app.Start(options));
    SDL_Window* window = app.GetDisplay().Window();
    ASSERT_NE(window, nullptr);
    SDL_SetWindowPosition(window, 100, 120);
    auto position = [window] {
        int x = 0, y = 0;
        SDL_GetWindowPosition(window, &x, &y);
        return std::pair(x, y);
    };
    for (int pulse : { 250, 100 }) { // the second starts where the first left the window
        Vibration::Vibrate(std::int64_t(pulse));
        std::set<int> xs;
        for (int frame = 0; frame < pulse * 60 / 1000; ++frame) {
            app.StepFrame(1.0f / 60.0f);
            xs.insert(position().first);
            EXPECT_EQ(position().second, 120);
        }
        EXPECT_GT(xs.size(), 2u) << pulse;
        EXPECT_EQ(position(), std::pair(100, 120)) << pulse;
        app.StepFrame(1.0f / 60.0f);
        EXPECT_EQ(position(), std::pair(100, 120)) << pulse;
    }
    // A pulse given while one shakes starts from where the window was, not where it swung to.
    Vibration::Vibrate(std::int64_t(250));
    app.StepFrame(1.0f / 60.0f);
    Vibration::Vibrate(std::int64_t(50));
    for (int frame = 0; frame < 3; ++frame)
        app.StepFrame(1.0f / 60.0f);
    EXPECT_EQ(position(), std::pair(100, 120));
}
