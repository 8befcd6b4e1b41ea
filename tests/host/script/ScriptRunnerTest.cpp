// The script runner's commands over a recording world: which frames they step with which
// pointer and key state, and the messages and exit codes of failures.
#include "host/script/ScriptRunner.h"

#include <gtest/gtest.h>
#include <map>

using namespace quill;

namespace {
// The pointer and key state as it stood when a frame was stepped; the tests index these records by
// frame number.
struct FrameInput {
    Vec2 pointer;
    bool down = false;
    bool back = false;
};

// Objects by name with a screen point; canvas units are half a screen pixel here, so
// conversions are visible in the recorded positions.
class RecordingWorld : public ScriptWorld {
public:
    struct Object {
        TargetStatus status = TargetStatus::Found;
        Vec2 point;
        bool visible = true;
        std::string text;
    };
    // Shortens the table setup: with a status alone, the object sits at the origin, is visible and
    // has no text.
    static Object Obj(TargetStatus status, Vec2 point = {}, bool visible = true, std::string text = {})
    {
        return { status, point, visible, std::move(text) };
    }
    std::map<std::string, Object> objects;
    std::map<std::string, std::string> prefs;
    std::vector<FrameInput> frames;
    // The live state, which lasts until a setter changes it. A pointer left down therefore shows
    // as down in later frames too, as a held finger would.
    FrameInput input;
    int scene = 0;
    std::vector<std::string> screenshots;
    std::string language;

    // Stores a copy, so later setter calls do not alter frames already recorded. Input must be set
    // before the step to appear in that frame.
    void StepFrame() override { frames.push_back(input); }
    void SetPointer(Vec2 screen, bool down) override
    {
        input.pointer = screen;
        input.down = down;
    }
    void SetBackKey(bool down) override { input.back = down; }
    // An unknown name gives a default TargetInfo, which the runner reports as "no object".
    // Otherwise the last two values feed the messages: why the target cannot be seen, and the
    // candidates when the name is ambiguous.
    TargetInfo FindTarget(const std::string& target) override
    {
        auto it = objects.find(target);
        if (it == objects.end()) return {};
        return { it->second.status, it->second.point, it->second.visible ? "" : "faded out",
            it->second.status == TargetStatus::Ambiguous ? "A/Dup, B/Dup" : "" };
    }
    // Positions and deltas scale alike here because this world has no offset between canvas and
    // screen: 10,20 becomes 20,40.
    Vec2 CanvasToScreen(Vec2 c) override { return c * 2.0f; }
    Vec2 CanvasToScreenDelta(Vec2 c) override { return c * 2.0f; }
    std::optional<std::string> TextOf(const std::string& target, std::string& error) override
    {
        auto it = objects.find(target);
        if (it == objects.end()) {
            error = "no object '" + target + "'";
            return std::nullopt;
        }
        return it->second.text;
    }
    // Returns nothing and leaves the error text alone when the key is absent; the wording "no
    // value stored under" expected below comes from the runner.
    std::optional<std::string> Pref(const std::string& key, std::string&) override
    {
        auto it = prefs.find(key);
        if (it == prefs.end()) return std::nullopt;
        return it->second;
    }
    int SceneIndex() override { return scene; }
    // Keeps the path and writes no file, so a test can tell whether the command ran at all.
    bool Screenshot(const std::filesystem::path& file, std::string&) override
    {
        screenshots.push_back(file.string());
        return true;
    }
    // Refuses without filling in the error, which leaves the runner to word it as "unknown
    // language 'xx'".
    bool SetLanguage(const std::string& code, std::string& error) override
    {
        if (code != "ru" && code != "en") return false;
        language = code;
        return true;
    }
    // Interrupted once this many frames have run (-1: never).
    int interruptAfter = -1;
    ScriptInterruption Interrupted() override
    {
        // An empty result means carry on. The count is of frames already recorded, so 10 fires
        // once the tenth has run and 0 fires before the first.
        if (interruptAfter < 0 || static_cast<int>(frames.size()) < interruptAfter) return {};
        return { 130, "interrupted by SIGINT" };
    }
};

// The fixed name t.script is the prefix of the expected messages. A parse failure is recorded
// without ending the test, and whatever was parsed is still run.
ScriptOutcome RunText(ScriptRunner& runner, const char* text)
{
    ScriptParseResult parsed = ScriptParser::Parse(text, "t.script");
    EXPECT_TRUE(parsed.ok) << parsed.error;
    return runner.Run(parsed.script);
}
} // namespace

TEST(ScriptRunner, PointerCommandsPressReleaseAndMoveOverFrames)
{
    RecordingWorld world;
    world.objects["Play"] = RecordingWorld::Obj(TargetStatus::Found, { 100, 200 });
    ScriptRunner runner(world);
    // Seconds turn into frames at 60 a second: 0.5 gives 30 held frames and 0.05 gives 3 moves.
    // The drag offset 30,-10 is in canvas units, unlike the found point of Play, which is already
    // in screen pixels.
    ScriptOutcome out = RunText(runner, "tap Play\nhold Play 0.5\ndown 10,20\nup\ndrag Play 30 -10 0.05");
    ASSERT_EQ(out.exitCode, 0) << out.message;
    // tap: 1 down + 1 up; hold: 30 down + 1 up; down: 1; up: 1; drag: 1 down + 3 moves + 1 up.
    ASSERT_EQ(world.frames.size(), 2u + 31u + 2u + 5u);
    EXPECT_EQ(out.frames, 40);
    EXPECT_TRUE(world.frames[0].down);
    EXPECT_EQ(world.frames[0].pointer, (Vec2 { 100, 200 }));
    EXPECT_FALSE(world.frames[1].down);
    for (int i = 2; i < 32; ++i)
        EXPECT_TRUE(world.frames[i].down) << i;
    EXPECT_FALSE(world.frames[32].down);
    EXPECT_EQ(world.frames[33].pointer, (Vec2 { 20, 40 })); // canvas units to screen pixels
    EXPECT_TRUE(world.frames[33].down);
    EXPECT_FALSE(world.frames[34].down);
    EXPECT_EQ(world.frames[34].pointer, (Vec2 { 20, 40 })); // up where the pointer is
    // drag moves 60,-20 screen pixels in three even steps, still pressed, then releases there.
    EXPECT_EQ(world.frames[35].pointer, (Vec2 { 100, 200 }));
    // A third of the way: 60 / 3 = 20 across and -20 / 3 down from the press at 100,200. Frame 35
    // is the press itself, so the moves are frames 36 to 38.
    EXPECT_EQ(world.frames[36].pointer, (Vec2 { 120, 200 - 20.0f / 3 }));
    EXPECT_EQ(world.frames[38].pointer, (Vec2 { 160, 180 }));
    EXPECT_TRUE(world.frames[38].down);
    EXPECT_FALSE(world.frames[39].down);
    EXPECT_EQ(world.frames[39].pointer, (Vec2 { 160, 180 }));
}

TEST(ScriptRunner, TimeCommandsStepWholeFramesAndBackIsOnePress)
{
    RecordingWorld world;
    ScriptRunner runner(world);
    ScriptOutcome out
        = RunText(runner, "wait 1\nframes 3\nwait 0.01\nwait 0\nback\nback\nscreenshot out/a.png\nlang ru");
    ASSERT_EQ(out.exitCode, 0) << out.message;
    // wait 0.01 is 0.6 of a frame and still steps one, while wait 0 steps none. Each back takes
    // two frames, pressed and released; screenshot and lang take none.
    ASSERT_EQ(world.frames.size(), 60u + 3u + 1u + 0u + 4u);
    EXPECT_TRUE(world.frames[64].back);
    EXPECT_FALSE(world.frames[65].back); // released, so the second back is a new press
    EXPECT_TRUE(world.frames[66].back);
    EXPECT_FALSE(world.frames[67].back);
    EXPECT_EQ(world.screenshots, (std::vector<std::string> { "out/a.png" }));
    EXPECT_EQ(world.language, "ru");
    EXPECT_EQ(ScriptRunner::FramesFor(0.5f), 30);
    // As a float, 1/60 lies slightly above the true value, so plain rounding up at higher
    // precision would give 2; one frame's length must stay one frame.
    EXPECT_EQ(ScriptRunner::FramesFor(1.0f / 60), 1);
}

TEST(ScriptRunner, ExpectationsPassOrNameWhatWasSeen)
{
    RecordingWorld world;
    world.objects["Title"] = RecordingWorld::Obj(TargetStatus::Found, {}, true, "Hallo");
    // Marked invisible as well, so FindTarget also offers "faded out"; the expected message shows
    // that the inactive status wins over that reason.
    world.objects["Panel"] = RecordingWorld::Obj(TargetStatus::Inactive, {}, false);
    world.objects["Faded"] = RecordingWorld::Obj(TargetStatus::Found, {}, false);
    world.objects["Dup"] = RecordingWorld::Obj(TargetStatus::Ambiguous);
    world.prefs["sound_1_2"] = "1";
    world.prefs["name"] = "abc";
    world.scene = 1;
    ScriptRunner runner(world);
    // Log lines do not pass through the world, so the line goes to the shared Log. The failing log
    // case below quotes the last line, so nothing may log between here and there.
    Log::Info("ADS: banner loaded");

    // Stored and expected prefs match as numbers when they can, so "1" equals 1.0, and as text
    // otherwise. A missing object fails "hidden" instead of passing, so a mistyped name is not
    // mistaken for a hidden one.
    struct Case {
        const char* line;
        const char* message; // empty: passes
    } cases[] = {
        { "expect visible Title", "" },
        { "expect hidden Panel", "" },
        { "expect hidden Faded", "" },
        { "expect text Title \"Hallo\"", "" },
        { "expect pref sound_1_2 1.0", "" },
        { "expect pref name abc", "" },
        { "expect log \"banner loaded\"", "" },
        { "expect scene 1", "" },
        { "expect visible Panel", "t.script:1: expect visible Panel: it is switched off" },
        { "expect visible Faded", "t.script:1: expect visible Faded: it is faded out" },
        { "expect hidden Title", "t.script:1: expect hidden Title: it is visible" },
        { "expect hidden Nowhere", "t.script:1: expect hidden Nowhere: no object 'Nowhere'" },
        { "expect visible Dup", "t.script:1: expect visible Dup: 'Dup' is ambiguous (A/Dup, B/Dup)" },
        { "expect text Title \"Hello\"", "t.script:1: expect text Title \"Hello\": expected \"Hello\", saw \"Hallo\"" },
        { "expect pref sound_1_2 0", "t.script:1: expect pref sound_1_2 0: expected 0, saw 1" },
        { "expect pref missing 1", "t.script:1: expect pref missing 1: no value stored under 'missing'" },
        { "expect log \"interstitial\"",
            "t.script:1: expect log \"interstitial\": no log line contains \"interstitial\"; last line: \"ADS: banner "
            "loaded\"" },
        { "expect scene 0", "t.script:1: expect scene 0: expected scene 0, saw scene 1" },
    };
    for (const Case& c : cases) {
        ScriptOutcome out = RunText(runner, c.line);
        EXPECT_EQ(out.message, c.message) << c.line;
        // A failed expectation exits with 1, which sets it apart from the 2 of an invalid script.
        EXPECT_EQ(out.exitCode, *c.message ? 1 : 0) << c.line;
    }
}

TEST(ScriptRunner, StopsAtTheFirstFailureWithItsLine)
{
    RecordingWorld world;
    world.objects["Off"] = RecordingWorld::Obj(TargetStatus::Inactive);
    world.objects["Dup"] = RecordingWorld::Obj(TargetStatus::Ambiguous);
    ScriptRunner runner(world);
    ScriptOutcome out = RunText(runner, "frames 2\n# comment\ntap Canvas/Menu/Missing\nframes 5");
    EXPECT_EQ(out.exitCode, 1);
    // Counts source lines, comment included, although the tap is the second command.
    EXPECT_EQ(out.line, 3);
    EXPECT_EQ(out.message, "t.script:3: tap Canvas/Menu/Missing: no object 'Canvas/Menu/Missing'");
    // The two frames before the failing tap have run, and the five after it have not.
    EXPECT_EQ(world.frames.size(), 2u);

    EXPECT_EQ(RunText(runner, "hold Off 1").message, "t.script:1: hold Off 1: 'Off' is switched off");
    EXPECT_EQ(
        RunText(runner, "drag Dup 1 1 1").message, "t.script:1: drag Dup 1 1 1: 'Dup' is ambiguous (A/Dup, B/Dup)");
    EXPECT_EQ(RunText(runner, "lang xx").message, "t.script:1: lang xx: unknown language 'xx'");
    // The same world served all the runs above, so the unchanged count shows that a refused hold,
    // drag or lang steps no frame.
    EXPECT_EQ(world.frames.size(), 2u);
}

// The whole script is checked first: a bad second line keeps the good "frames 1" before it from
// running. The world holds no objects, yet tap and drag complain about their arguments, because
// targets are looked up only when a command runs.
TEST(ScriptRunner, RejectsAnInvalidScriptBeforeRunningAnything)
{
    RecordingWorld world;
    ScriptRunner runner(world);
    struct Case {
        const char* text;
        const char* message;
    } cases[] = {
        { "frames 1\ntapp Play", "t.script:2: unknown command 'tapp'" },
        { "frames 1\nexpect colour X red", "t.script:2: unknown expectation 'expect colour X red'" },
        { "tap", "t.script:1: usage: tap TARGET" },
        { "wait 1 2", "t.script:1: usage: wait SECONDS" },
        { "wait soon", "t.script:1: wait soon: 'soon' is not a number of seconds" },
        { "frames -1", "t.script:1: frames -1: '-1' is not a frame count" },
        { "drag A x 0 1", "t.script:1: drag A x 0 1: 'x' is not a number" },
        { "expect scene one", "t.script:1: expect scene one: 'one' is not a scene index" },
        { "expect scene -1", "t.script:1: expect scene -1: '-1' is not a scene index" },
        { "screenshot \"\"", "t.script:1: screenshot \"\": no file name" },
    };
    for (const Case& c : cases) {
        ScriptOutcome out = RunText(runner, c.text);
        EXPECT_EQ(out.exitCode, 2) << c.text;
        EXPECT_EQ(out.message, c.message);
    }
    // One world is shared by all the cases, so a single frame stepped by one of them would show
    // here.
    EXPECT_TRUE(world.frames.empty());
}

TEST(ScriptRunner, AcceptsCommandsAddedByOtherServices)
{
    RecordingWorld world;
    ScriptRunner runner(world);
    std::vector<std::string> fed;
    // words[0] is the command itself, so the argument is words[1]. The handler returns an empty
    // string for success; other text fails the run and is appended after the file, line and
    // command. It captures fed by reference, so that vector must outlive the runs.
    runner.AddCommand("mic", { 1, 1, "mic FILE|off", nullptr, [&fed](const ScriptLine& l, ScriptWorld&) {
                                  fed.push_back(l.words[1]);
                                  return l.words[1] == "broken.wav" ? std::string("'broken.wav' is not a WAV file")
                                                                    : std::string();
                              } });
    EXPECT_EQ(RunText(runner, "mic voice.wav\nmic off").exitCode, 0);
    EXPECT_EQ(fed, (std::vector<std::string> { "voice.wav", "off" }));
    EXPECT_EQ(RunText(runner, "mic broken.wav").message, "t.script:1: mic broken.wav: 'broken.wav' is not a WAV file");
}

TEST(ScriptRunner, AnInterruptionStopsTheRunInTheFrameItCameIn)
{
    // Mid-command (a long wait, a drag), in a command's last frame (nothing after it runs), and
    // before the first frame.
    struct Case {
        const char* script;
        int after;
        size_t frames;
        const char* message;
    } cases[] = {
        { "frames 2\nwait 1000\nframes 5", 10, 10, "t.script:2: wait 1000: interrupted by SIGINT after 10 frames" },
        { "drag 1,1 5 5 1\ntap 1,1", 4, 4, "t.script:1: drag 1,1 5 5 1: interrupted by SIGINT after 4 frames" },
        { "frames 3\nscreenshot a.png", 3, 3, "t.script:1: frames 3: interrupted by SIGINT after 3 frames" },
        { "frames 3", 0, 0, "t.script:1: frames 3: interrupted by SIGINT after 0 frames" },
    };
    for (const Case& c : cases) {
        // A new world for each case, because the interruption depends on how many frames this
        // world has recorded.
        RecordingWorld world;
        world.interruptAfter = c.after;
        ScriptRunner runner(world);
        ScriptOutcome out = RunText(runner, c.script);
        // The code is the one Interrupted() returned, passed through unchanged; 130 is the shell's
        // 128 plus signal 2, SIGINT.
        EXPECT_EQ(out.exitCode, 130) << c.script;
        EXPECT_EQ(out.message, c.message);
        EXPECT_EQ(world.frames.size(), c.frames) << c.script;
        EXPECT_TRUE(world.screenshots.empty()) << c.script;
    }
}
