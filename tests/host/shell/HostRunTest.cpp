// The host run headless on the gallery scene, driven by scripts as a person would: taps and
// drags through the engine's pointer, expectations on the live scene, screenshots of the frame.
#include "host/desktop/DesktopServices.h"
#include "host/script/ScriptRunner.h"
#include "host/shell/AppScriptCommands.h"
#include "host/shell/HostApp.h"
#include "host/shell/HostPermissions.h"
#include "host/shell/HostScriptWorld.h"
#include "localization/DLanguage.h"
#include "platform/audio/AudioListener.h"
#include "platform/audio/AudioSource.h"
#include "platform/capture/PngCodec.h"
#include "platform/capture/ScreenCapture.h"
#include "platform/device/Device.h"
#include "platform/log/Log.h"
#include "platform/prefs/PrefsStore.h"
#include "platform/time/Time.h"
#include "platform/time/Timers.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"
#include "platform/ui/RectTransform.h"
#include "support/ScriptedHostTest.h"
#include "support/TempFolder.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

using namespace quill;

namespace {
// Runs each test against a headless host already showing the gallery scene, with a fixed seed and
// a data folder of its own. Scripts go through Run(), while the engine, prefs and device state are
// also read or changed directly between two scripts, since the same app stays alive until the test
// ends or restarts it.
class GalleryRun : public quilltest::ScriptedHostTest {
protected:
    GalleryRun()
        : ScriptedHostTest("gallery.script")
    {
    }
    // The options must be complete before StartHost(), which starts the app from them. The service
    // and app commands are added to the runner afterwards, so a test that builds a new runner by
    // hand has only the commands the runner knows itself unless it adds these again.
    void SetUp() override
    {
        ScriptedHostTest::SetUp();
        options.headless = true;
        options.dataDir = dir.string();
        options.seed = 7;
        options.startScene = "gallery"; // a fixture of the build order, not its first scene
        StartHost();
        // A fatal failure in SetUp makes gtest skip the test body, so the tests may use runner and
        // world without checking them.
        ASSERT_TRUE(runner);
        // The index is asked of the engine rather than written down, so a change in the build
        // order does not break the tests. It is kept as text because it is pasted into scripts and
        // expected messages.
        gallery = std::to_string(app.GetEngine().ActiveSceneIndex());
        world->AddServiceCommands(*runner);
        AppScriptCommands::Add(*runner, *world);
    }
    // Must stay declared before dir, which is initialised from it: members are initialised in the
    // order of their declaration.
    quilltest::TempFolder folder { "quill-host" };
    std::filesystem::path dir = folder.Path();
    std::string gallery; // the gallery's build index
};
} // namespace

TEST_F(GalleryRun, TapsGoThroughThePointerToTheButton)
{
    // Three presses are counted: the tap by full path, the tap by unique name, and the down and up
    // pair. The tap at 100,1800 hits no button, so a count of 4 would mean that it reached one.
    ScriptOutcome out = Run("frames 2\n"
                            "tap Canvas/Panel/CounterButton\n"
                            "tap CounterButton          # by its unique name\n"
                            "tap 100,1800               # a point off every button\n"
                            "down CounterButton\n"
                            "up\n"
                            "expect text Canvas/Panel/CounterLabel \"Taps: 3\"\n"
                            "expect log \"Gallery: tapped 3 times\"\n"
                            "expect scene "
        + gallery + "\n");
    EXPECT_EQ(out.exitCode, 0) << out.message;
    // Two frames come from "frames 2", two from each of the three taps, and one each from down and
    // up, 10 in all. The expectations must add none, so a script can check as often as it likes
    // without moving time.
    EXPECT_EQ(out.frames, 2 + 2 + 2 + 2 + 1 + 1);
}

// The first drag covers exactly half of the bar, from 50% to 100%. The second asks for 600 units
// on a 480-unit bar, so it also shows that the value stops at 0% instead of going below. A hold of
// half a second still counts as one tap.
TEST_F(GalleryRun, DragsTheSliderHandleAndHoldsAndWaits)
{
    // The handle sits at the middle of a 480-unit bar; dragging it 240 units right ends at 100.
    ScriptOutcome out = Run("frames 1\n"
                            "expect text RingLabel \"50%\"\n"
                            "drag Canvas/Fill/Slider/Handle 240 0 0.25\n"
                            "expect text RingLabel \"100%\"\n"
                            "drag Handle -600 0 0.1\n"
                            "expect text RingLabel \"0%\"\n"
                            "hold CounterButton 0.5\n"
                            "expect text CounterLabel \"Taps: 1\"\n"
                            "wait 1\n");
    EXPECT_EQ(out.exitCode, 0) << out.message;
}

TEST_F(GalleryRun, AToastFadesInAndOutAgain)
{
    // Hidden covers a toast that exists but is faded out, so the first check passes before
    // anything is tapped. The toast must be up half a second after the tap and gone again two
    // seconds later.
    ScriptOutcome out = Run("expect hidden Toast\n"
                            "tap ToastButton\n"
                            "wait 0.5\n"
                            "expect visible Toast\n"
                            "expect text Canvas/Toast/Text \"Hello from the gallery\"\n"
                            "wait 2\n"
                            "expect hidden Toast\n");
    EXPECT_EQ(out.exitCode, 0) << out.message;
}

TEST_F(GalleryRun, FailuresNameTheLineAndWhatWasSeen)
{
    // The message is the whole text expected, with script name, line and command in front. GALLERY
    // in it is a marker that the loop replaces with the scene's index, which is known only at run
    // time.
    struct Case {
        const char* script;
        int line;
        const char* message;
    } cases[] = {
        { "frames 1\nexpect text CounterLabel \"Taps: 5\"", 2,
            "gallery.script:2: expect text CounterLabel \"Taps: 5\": expected \"Taps: 5\", saw \"Taps: 0\"" },
        { "tap Canvas/Menu/PlayButton", 1,
            "gallery.script:1: tap Canvas/Menu/PlayButton: no object 'Canvas/Menu/PlayButton'" },
        { "tap Text", 1,
            "gallery.script:1: tap Text: 'Text' is ambiguous (Canvas/Panel/CounterButton/Text, "
            "Canvas/Panel/ToastButton/Text, Canvas/Panel/AnimateButton/Text, ...)" },
        { "expect visible Toast", 1, "gallery.script:1: expect visible Toast: it is faded out" },
        { "expect text Background \"x\"", 1,
            "gallery.script:1: expect text Background \"x\": 'Background' has no text label" },
        { "expect pref volume 1", 1, "gallery.script:1: expect pref volume 1: no value stored under 'volume'" },
        { "expect scene 9", 1, "gallery.script:1: expect scene 9: expected scene 9, saw scene GALLERY" },
        { "mic /nonexistent.wav", 1,
            "gallery.script:1: mic /nonexistent.wav: cannot feed '/nonexistent.wav' to the microphone: cannot read "
            "the file: No such file or directory" },
        { "mic /", 1,
            "gallery.script:1: mic /: cannot feed '/' to the microphone: cannot read the file: it is a directory, not "
            "a file" },
        { "frames 1\nscreenshot /proc/x.png", 2,
            "gallery.script:2: screenshot /proc/x.png: cannot write '/proc/x.png': No such file or directory" },
    };
    // The cases share one running host, and the counter is still at 0 when the first one reads it.
    // The log capture is made anew for each case, so an error logged by one is not charged to the
    // next.
    for (const Case& c : cases) {
        LogCapture log;
        ScriptOutcome out = Run(c.script);
        // Exit code 1 means that a well-formed step failed. A script that cannot be understood
        // gives 2, as the tests of malformed commands expect.
        EXPECT_EQ(out.exitCode, 1) << c.script;
        EXPECT_EQ(out.line, c.line) << c.script;
        std::string message = c.message;
        if (auto at = message.find("GALLERY"); at != std::string::npos) message.replace(at, 7, gallery);
        EXPECT_EQ(out.message, message);
        EXPECT_TRUE(log.Errors().empty()) << "a second error line: " << log.Errors().front(); // the outcome is the one
    }
    SceneObject* panel = app.GetEngine().Find("Canvas/Panel");
    ASSERT_NE(panel, nullptr);
    // Only the parent is switched off. The button must count as switched off through it, both for
    // a tap, which fails, and for "expect hidden", which passes.
    panel->SetActive(false);
    EXPECT_EQ(Run("tap CounterButton").message, "gallery.script:1: tap CounterButton: 'CounterButton' is switched off");
    EXPECT_EQ(Run("expect hidden CounterButton").exitCode, 0);
    // The panel comes back before the canvas is disabled, so that the next message can only be
    // about the canvas.
    panel->SetActive(true);
    app.GetEngine().Find("Canvas")->GetComponent<Canvas>()->SetEnabled(false);
    EXPECT_EQ(Run("expect visible CounterButton").message,
        "gallery.script:1: expect visible CounterButton: it is under a disabled canvas");
    EXPECT_EQ(Run("expect hidden CounterButton").exitCode, 0);
}

TEST_F(GalleryRun, BackPrefsAndLanguage)
{
    // One value is stored as an integer and one as a float, and the script compares both by their
    // written form. 0.25 is exact in binary, so no rounding enters the check.
    PrefsStore::SetInt("sound_1_2", 1);
    PrefsStore::SetFloat("volume", 0.25f);
    ScriptOutcome out = Run("expect pref sound_1_2 1\n"
                            "expect pref volume 0.25\n"
                            "lang jp                    # a dictionary column, as the device code ja\n"
                            "lang ru\n"
                            "back\n"
                            "expect log \"Gallery: back pressed\"\n");
    EXPECT_EQ(out.exitCode, 0) << out.message;
    // The last lang command decides the result. The jp line before it only has to be accepted, or
    // the script would stop there with a failure.
    EXPECT_EQ(DTools::DLanguage::Current(), SystemLanguage::Russian);
    EXPECT_TRUE(app.QuitRequested());
}

TEST_F(GalleryRun, PathsMayStartAtAUniquelyNamedObject)
{
    // A path may begin below the root if its first name belongs to one object only: CounterButton,
    // which lies in Canvas/Panel, can start a path by itself.
    EXPECT_EQ(Run("expect text CounterButton/Text \"Tap me\"\n"
                  "expect text Panel/ToastButton/Text \"Toast\"\n"
                  "tap Panel/CounterButton\n"
                  "expect text CounterLabel \"Taps: 1\"\n")
                  .exitCode,
        0);
    // Text by itself is ambiguous in this scene, but no object of that name has a child Nothing,
    // so the answer is "no object" and not a list of candidates.
    EXPECT_EQ(Run("tap Text/Nothing").message, "gallery.script:1: tap Text/Nothing: no object 'Text/Nothing'");
    EXPECT_EQ(Run("tap Panel/Missing").message, "gallery.script:1: tap Panel/Missing: no object 'Panel/Missing'");
}

TEST_F(GalleryRun, AppExpectationsReadSoundsToastsPrefsAndTime)
{
    SceneObject* panel = app.GetEngine().Find("Canvas/Panel");
    ASSERT_NE(panel, nullptr);
    AudioSource& source = panel->AddComponent<AudioSource>();
    source.SetClip(AudioClip::Load("sound/squeak"));
    // Looping keeps the source playing through the frames of the script, so the playing checks do
    // not depend on the length of the clip.
    source.SetLoop(true);
    source.SetPitch(2.75f);
    source.SetVolume(0.5f);
    source.Play();
    PrefsStore::SetInt("version", 2);

    // Volume is compared with a small tolerance: 0.5004 passes here for a source at 0.5, while
    // 0.502 must fail in the table below. The toast check also takes the toast, and a later case
    // relies on that.
    ScriptOutcome out = Run("frames 1\n"
                            "expect sound Panel playing pitch 2.75 volume 0.5\n"
                            "expect sound Canvas/Panel playing volume 0.5004\n"
                            "tap ToastButton\n"
                            "expect toast \"Hello from the gallery\"\n"
                            "expect no-pref item3\n"
                            "expect time-scale 1\n"
                            "expect listener-volume 1\n");
    EXPECT_EQ(out.exitCode, 0) << out.message;

    // These changes set the scene for the table below: a stopped source that keeps its pitch and
    // volume, a time scale of 0 and a quieter listener. The cases only read this state.
    source.Stop();
    Time::SetTimeScale(0);
    AudioListener::SetVolume(0.25f);
    struct Case {
        const char* script;
        const char* seen;
    } cases[] = {
        { "expect sound Panel stopped", "" },
        { "expect sound Panel playing", "it is stopped" },
        { "expect sound Panel stopped pitch 2.7", "expected pitch 2.7, saw 2.75" },
        { "expect sound Panel stopped volume 0.502", "expected volume 0.502, saw 0.5" },
        { "expect sound Background stopped", "'Background' has no audio source" },
        { "expect toast \"Hello from the gallery\"", "no toast since the last check" }, // taken by the last check
        { "expect no-pref version", "'version' holds 2" },
        { "expect time-scale 0", "" },
        { "expect time-scale 1", "expected time scale 1, saw 0" },
        { "expect listener-volume 0.25", "" },
        { "expect quit", "the app has not quit" },
    };
    for (const Case& c : cases) {
        out = Run(c.script);
        // An entry that gives no text must pass and leave no message. The others must fail with
        // the script name, the line, the command itself and then the text given.
        const std::string expected = *c.seen ? std::string("gallery.script:1: ") + c.script + ": " + c.seen : "";
        EXPECT_EQ(out.message, expected) << c.script;
    }
    // Time scale and listener volume are set through static calls and do not belong to this
    // fixture, so they are put back by hand.
    Time::SetTimeScale(1);
    AudioListener::SetVolume(1);

    // Each of these is malformed, not merely untrue: an unknown state, a missing number, text in
    // place of a number, an unknown property, a property given twice. The exit code is therefore 2
    // and not 1.
    for (const char* bad : { "expect sound Panel loud", "expect sound Panel playing pitch",
             "expect sound Panel playing pitch x", "expect sound Panel playing speed 1",
             "expect sound Panel playing pitch 1 pitch 2", "expect time-scale fast" })
        EXPECT_EQ(Run(bad).exitCode, 2) << bad;
}

TEST_F(GalleryRun, AfterTheAppQuitsNoFrameRuns)
{
    // The wait after the quit must neither fail nor run frames. It would otherwise step the app
    // for a full second, and the frame count below would be far above 1.
    ScriptOutcome out = Run("back\nexpect quit\nwait 1\n");
    EXPECT_EQ(out.exitCode, 0) << out.message;
    EXPECT_EQ(app.FramesRun(), 1); // the frame of the key press; none after it
}

TEST_F(GalleryRun, AScreenshotDecodesToTheFrameAndRunsRepeatExactly)
{
    // The shots folder does not exist yet, so the screenshot command has to create it.
    const auto shot = dir / "shots" / "gallery.png";
    ScriptOutcome out = Run("frames 30\ntap AnimateButton\nwait 0.3\nscreenshot " + shot.string() + "\n");
    ASSERT_EQ(out.exitCode, 0) << out.message;
    PngDecodeResult png = PngCodec::DecodeFile(shot);
    ASSERT_TRUE(png.ok) << png.error;
    // No frame runs between the script's screenshot and this read, so both must show the same
    // pixels. The sizes are checked before the comparison, which walks both buffers in step.
    const RgbaImage frame = ScreenCapture::ReadAll(app.GetDisplay().Renderer());
    ASSERT_EQ(png.image.Width(), 1080);
    ASSERT_EQ(png.image.Height(), 1920);
    ASSERT_EQ(frame.Width(), 1080);
    EXPECT_TRUE(std::equal(frame.Data(), frame.Data() + frame.Pitch() * frame.Height(), png.image.Data()));

    // The same script on a fresh host with the same seed draws the very same frame.
    runner.reset();
    // The runner was built on the world and the world on the app, so they are taken down in that
    // order before the app stops, and built again in reverse.
    world.reset();
    app.Stop();
    // Device and language state is static and outlives the app. It is cleared so that the second
    // start begins from the same point as the first.
    Device::Reset();
    DTools::DLanguage::Reset();
    ASSERT_TRUE(app.Start(options));
    world = std::make_unique<HostScriptWorld>(app);
    runner = std::make_unique<ScriptRunner>(*world);
    const auto again = dir / "again.png";
    ASSERT_EQ(Run("frames 30\ntap AnimateButton\nwait 0.3\nscreenshot " + again.string() + "\n").exitCode, 0);
    std::ifstream a(shot, std::ios::binary), b(again, std::ios::binary);
    const std::string bytesA((std::istreambuf_iterator<char>(a)), {}), bytesB((std::istreambuf_iterator<char>(b)), {});
    // Comparing the files byte for byte asks for more than equal pixels: the encoder must also
    // give the same output for the same frame.
    EXPECT_EQ(bytesA, bytesB);

    // A file where the folder would have to be: the command fails naming the file.
    std::ofstream(dir / "blocker") << "x";
    ScriptOutcome blocked = Run("screenshot " + (dir / "blocker" / "x.png").string());
    EXPECT_EQ(blocked.exitCode, 1);
    // Only the end of the path is looked for, because the temporary folder's own path differs
    // between runs.
    EXPECT_NE(blocked.message.find("blocker/x.png'"), std::string::npos) << blocked.message;
}

TEST_F(GalleryRun, AFrameInWhichNothingChangedIsNotDrawnAndTheScreenStillShowsIt)
{
    ASSERT_EQ(Run("frames 60").exitCode, 0);
    Time::SetTimeScale(0); // the gallery's endless animations stand still
    // A few frames run after the time scale changes, so that anything still to be drawn is drawn
    // before the count is taken.
    ASSERT_EQ(Run("frames 3").exitCode, 0);
    const int drawn = app.FramesDrawn();
    ASSERT_EQ(Run("frames 30").exitCode, 0);
    EXPECT_EQ(app.FramesDrawn(), drawn);
    // 60, 3 and 30 frames make 93, so this holds only if the undrawn frames still ran.
    EXPECT_GT(app.FramesRun(), 90); // the frames themselves ran

    // One change is drawn once, in its own frame, and what the screen keeps after it is what a
    // frame drawn whole shows.
    Label* label = app.GetEngine().FindObjectOfType<Label>();
    ASSERT_TRUE(label);
    // Adding to the present text makes sure that the label really changes, whatever it held.
    label->SetText(label->Text() + " and more");
    ASSERT_EQ(Run("frames 5").exitCode, 0);
    // Five frames ran, but only the one with the change may be drawn.
    EXPECT_EQ(app.FramesDrawn(), drawn + 1);
    const RgbaImage kept = ScreenCapture::ReadAll(app.GetDisplay().Renderer());
    // Forces one complete redraw of the unchanged scene as the reference picture, which accounts
    // for the second drawn frame. It is switched off again at once, or the drawing check after the
    // permission request would pass without a dialog.
    app.SetRedrawEveryFrame(true);
    ASSERT_EQ(Run("frames 1").exitCode, 0);
    app.SetRedrawEveryFrame(false);
    EXPECT_EQ(app.FramesDrawn(), drawn + 2);
    const RgbaImage whole = ScreenCapture::ReadAll(app.GetDisplay().Renderer());
    ASSERT_EQ(kept.Pitch() * kept.Height(), whole.Pitch() * whole.Height());
    EXPECT_TRUE(std::equal(kept.Data(), kept.Data() + kept.Pitch() * kept.Height(), whole.Data()));

    // The host's own overlays are scene objects too: the permission dialog coming up is drawn.
    ASSERT_TRUE(app.Permissions());
    app.Permissions()->Request(HostPermissions::Microphone);
    ASSERT_EQ(Run("frames 2").exitCode, 0);
    EXPECT_GT(app.FramesDrawn(), drawn + 2);
    Time::SetTimeScale(1);
}

// The loop sleeps between frames until the next timer if that comes before the frame period
// ends: a timer half a period away fires on its time, not a period late.
TEST_F(GalleryRun, TheSleepBetweenFramesEndsWhenATimerFallsDue)
{
    ASSERT_EQ(Run("frames 10").exitCode, 0);
    const double start = Time::RealTime();
    double firedAt = -1;
    // Declared after firedAt, so it is destroyed first: the timer's callback writes to that
    // variable by reference.
    SubscriptionBag bag;
    Timers::After(
        bag, 0.004f, [&] { firedAt = Time::RealTime(); }, TimeKind::Real);
    const double period = 1.0 / 60.0;
    // The slack covers the delay being given as a float: 0.004f is about 0.00000000019 above
    // 0.004, which is within 1e-9. A full period would be about 0.0167 and fail.
    EXPECT_LE(app.IdleSeconds(period), 0.004 + 1e-9);
    EXPECT_EQ(app.IdleSeconds(-1), 0.0); // a frame that overran its period: no sleep
    // The manual clock stands in for the sleep: each frame advances by what the loop would sleep.
    for (int i = 0; i < 10 && firedAt < 0; ++i)
        app.StepFrame(static_cast<float>(app.IdleSeconds(period)));
    // The loop gives up after ten steps, so a timer that never fires leaves -1 and fails here
    // instead of hanging the test.
    ASSERT_GE(firedAt, 0);
    // A timer served only at the end of a whole period would be about 0.0127 seconds late, far
    // outside this tolerance.
    EXPECT_NEAR(firedAt - start, 0.004, 1e-6);
}

TEST_F(GalleryRun, TappingTheRichTextLinkOpensItsAddress)
{
    std::vector<std::string> opened;
    // Stands in for the system's way of opening an address: it records the address and reports
    // success, so no browser starts during the test.
    Device::SetUrlOpener([&opened](const std::string& url) {
        opened.push_back(url);
        return true;
    });
    // The link is the end of the label's second line, right of the centre.
    ScriptOutcome out
        = Run("frames 1\ntap 360,815\ntap 600,815\nexpect log \"Gallery: link https://example.org/quillmere\"\n");
    EXPECT_EQ(out.exitCode, 0) << out.message;
    // Exactly one entry is expected from two taps: the tap at 360,815, left of the link, must open
    // nothing.
    EXPECT_EQ(opened, (std::vector<std::string> { "https://example.org/quillmere" }));
}

TEST_F(GalleryRun, TheTouchPadLightsUpFollowsTheFingerAndSaysTheSwipe)
{
    // The dot is visible only between down and up. The script ends with the finger still down on
    // purpose, because a press lasts from one script to the next and the colour is read in
    // between.
    ScriptOutcome out = Run("frames 1\n"
                            "expect hidden Canvas/Shapes/Pad/Dot\n"
                            "down Pad\n"
                            "expect visible Canvas/Shapes/Pad/Dot\n"
                            "up\n"
                            "drag Pad 60 40 0.2\n"
                            "expect text Canvas/Shapes/Pad/Label \"swiped 60, 40\"\n"
                            "expect log \"Gallery: pad swiped 60, 40\"\n"
                            "expect hidden Canvas/Shapes/Pad/Dot\n"
                            "down Pad\n");
    ASSERT_EQ(out.exitCode, 0) << out.message;
    const Image* pad = app.GetEngine().Find("Canvas/Shapes/Pad")->GetComponent<Image>();
    ASSERT_NE(pad, nullptr);
    // The comparison is exact, on channels from 0 to 1: 0x3D is 61, and 61 / 255 is about 0.239.
    EXPECT_EQ(pad->GetColor(), (Color { 0x3D / 255.0f, 0xDB / 255.0f, 0xC4 / 255.0f, 1 })); // lit while pressed
    ASSERT_EQ(Run("up\n").exitCode, 0);
    EXPECT_NE(pad->GetColor(), (Color { 0x3D / 255.0f, 0xDB / 255.0f, 0xC4 / 255.0f, 1 }));
}

TEST_F(GalleryRun, ALandscapeScreenKeepsEveryWidgetOnItAndTapsStillLand)
{
    // The new screen size is set in the options and needs a restart to take effect, so the
    // portrait host from SetUp is taken down and everything is built again on a landscape one.
    runner.reset();
    world.reset();
    app.Stop();
    options.screenWidth = 1920;
    options.screenHeight = 1080;
    ASSERT_TRUE(app.Start(options));
    world = std::make_unique<HostScriptWorld>(app);
    runner = std::make_unique<ScriptRunner>(*world);
    // The second of waiting lets the layout and any opening movement settle before the corners are
    // measured. The tap then shows that pointer positions still match the widgets at this size.
    ScriptOutcome out = Run("wait 1\ntap CounterButton\nexpect text CounterLabel \"Taps: 1\"\n");
    ASSERT_EQ(out.exitCode, 0) << out.message;
    int checked = 0;
    for (SceneObject* o : app.GetEngine().AllObjects(false)) {
        const RectTransform* rt = RectTransform::Of(*o);
        if (!rt) continue;
        // World corners are compared directly with pixel bounds. Half a pixel is allowed on each
        // side for rounding, so x may run from -0.5 to 1920.5.
        for (const Vec3& corner : rt->WorldCorners()) {
            EXPECT_GE(corner.x, -0.5f) << o->Path();
            EXPECT_LE(corner.x, 1920.5f) << o->Path();
            EXPECT_GE(corner.y, -0.5f) << o->Path();
            EXPECT_LE(corner.y, 1080.5f) << o->Path();
        }
        ++checked;
    }
    // Without this the test would also pass if the loop found no widgets at all.
    EXPECT_GT(checked, 20);
}

TEST(HostApp, RunsAScriptFileToItsExitCode)
{
    quilltest::TempFolder temp("quill-host");
    const std::filesystem::path dir = temp.Path();
    // The script is the path passed to the host, and logged is a part of the text that must reach
    // the log. Exit code 0 is a full run, 1 a failed expectation, and 2 a script that cannot be
    // read or parsed.
    struct Case {
        std::string script;
        int exitCode;
        const char* logged;
    } cases[] = {
        { std::string(QUILL_TEST_DATA) + "/host/gallery.script", 0, "ran to its end" },
        { (dir / "fails.script").string(), 1,
            "fails.script:2: expect text CounterLabel \"Taps: 9\": expected \"Taps: 9\", saw \"Taps: 1\"" },
        { (dir / "broken.script").string(), 2, "broken.script:1: unknown command 'tapp'" },
        { (dir / "missing.script").string(), 2, "missing.script: cannot read the script: No such file or directory" },
        { dir.string(), 2, "cannot read the script: it is a directory, not a file" },
        { "/dev/zero", 2, "/dev/zero: cannot read the script: it is a device, not a regular file" },
        // A FIFO with no writer: refused at once, not waited on.
        { (dir / "fifo.script").string(), 2, "fifo.script: cannot read the script: it is a FIFO, not a regular file" },
    };
    // The table above holds only paths, so the files can be made after it, as long as they exist
    // before the loop. missing.script is left out on purpose.
    ASSERT_EQ(::mkfifo((dir / "fifo.script").c_str(), 0600), 0);
    std::ofstream(dir / "fails.script") << "tap CounterButton\nexpect text CounterLabel \"Taps: 9\"\nframes 5\n";
    std::ofstream(dir / "broken.script") << "tapp CounterButton\n";
    for (const Case& c : cases) {
        // Each case starts a host of its own in the same process, so the static device and
        // language state left by the one before is cleared first.
        Device::Reset();
        DTools::DLanguage::Reset();
        LogCapture log;
        HostOptions options;
        options.headless = true;
        options.seed = 1;
        options.dataDir = (dir / "data").string();
        options.startScene = "gallery";
        options.script = c.script;
        HostApp app { DesktopServices() };
        EXPECT_EQ(app.Run(options), c.exitCode) << c.script;
        EXPECT_TRUE(log.Contains(c.logged)) << c.logged;
    }
    Device::Reset();
    DTools::DLanguage::Reset();
}

TEST(HostApp, DumpsASceneOfTheBuildOrderWithoutRunningIt)
{
    // DumpScene is static and needs no HostApp. The dump goes to the first stream and complaints
    // to the second, which is why the failing call below is checked through err2.
    Device::Reset();
    DTools::DLanguage::Reset();
    HostOptions options;
    options.dumpScene = 0;
    std::ostringstream out, err;
    EXPECT_EQ(HostApp::DumpScene(options, out, err), 0) << err.str();
    // Scene 0 is the start-up policy popup.
    EXPECT_NE(out.str().find("\"PolicyWindowPortrait\""), std::string::npos);
    EXPECT_NE(out.str().find("\"PolicyManager\""), std::string::npos);
    options.dumpScene = 99;
    std::ostringstream out2, err2;
    EXPECT_EQ(HostApp::DumpScene(options, out2, err2), 2);
    EXPECT_NE(err2.str().find("no scene 99"), std::string::npos);
    Device::Reset();
    DTools::DLanguage::Reset();
}
