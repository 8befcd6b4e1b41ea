// The built-in script commands and the run loop. Pointer commands go through the world's
// pointer, exactly as a mouse or a finger would: down on one frame, up on a later one.
#include "host/script/ScriptRunner.h"

#include <cmath>

namespace quill {

namespace {
// Holds the command table and the loop that runs a script against it. Run first passes the whole
// script through Validate, which finds each line's command, counts its arguments and calls its
// check, so a bad last line stops the script before any frame is stepped. The actions then run in
// order; an empty string means success and any other text ends the run. Pointer, key and time
// commands advance the world through Step, which counts frames and records an interruption in
// _interruption, and Run reads that before it judges the command's own result. Press and Release
// share _pointer, the last place the pointer was put.
std::string Quote(const std::string& s) { return "\"" + s + "\""; }

std::vector<std::string> Args(const ScriptLine& line)
{
    // The command name takes two words for an expectation and one otherwise: "expect visible Menu"
    // and "tap Menu" both give just "Menu".
    const size_t skip = line.words[0] == "expect" ? 2 : 1;
    if (line.words.size() <= skip) return {};
    return { line.words.begin() + static_cast<long>(skip), line.words.end() };
}

// "x,y" in canvas units.
bool ReadPoint(const std::string& word, Vec2& out)
{
    // Exactly one comma with a finite number on both sides makes a point, so "120,45.5" is one,
    // while "120", "1,2,3" and "a,b" are not and are looked up as object names. When the second
    // half fails, out.x may already be written.
    const size_t comma = word.find(',');
    if (comma == std::string::npos || word.find(',', comma + 1) != std::string::npos) return false;
    return ScriptParser::ReadFloat(word.substr(0, comma), out.x)
        && ScriptParser::ReadFloat(word.substr(comma + 1), out.y);
}

std::string CheckSeconds(const std::string& word)
{
    float s = 0;
    // The upper limit keeps FramesFor within an int: 86400 s at 60 frames a second is 5,184,000
    // frames.
    if (!ScriptParser::ReadFloat(word, s) || s < 0 || s > 86400) return "'" + word + "' is not a number of seconds";
    return {};
}

std::string CheckCount(const std::string& word)
{
    long long n = 0;
    // The limit fits an int, so the cast in the "frames" command loses nothing.
    if (!ScriptParser::ReadInt(word, n) || n < 0 || n > 10'000'000) return "'" + word + "' is not a frame count";
    return {};
}

std::string CheckSceneIndex(const std::string& word)
{
    long long n = 0;
    if (!ScriptParser::ReadInt(word, n) || n < 0 || n > 1'000'000) return "'" + word + "' is not a scene index";
    return {};
}

std::string CheckFloat(const std::string& word)
{
    float v = 0;
    if (!ScriptParser::ReadFloat(word, v)) return "'" + word + "' is not a number";
    return {};
}

// Numbers compare as numbers ("1" equals "1.0"), anything else as text.
bool SameValue(const std::string& a, const std::string& b)
{
    float x = 0, y = 0;
    // Both words must read as numbers. If only one does, as with "1" and "one", they are compared
    // as text and differ.
    if (ScriptParser::ReadFloat(a, x) && ScriptParser::ReadFloat(b, y)) return x == y;
    return a == b;
}
} // namespace

int ScriptRunner::FramesFor(float seconds)
{
    // Written as a negated test so that NaN also gives 0 and never reaches the cast to int.
    if (!(seconds > 0)) return 0;
    // Rounds up so the time is covered: 0.51 s is 30.6 frames and gives 31. The small subtraction
    // absorbs float error, so 0.5 s gives 30 even if the division comes out a hair above 30, where
    // a bare ceil would add a frame.
    return static_cast<int>(std::ceil(seconds / FrameStep - 1e-3f));
}

// The built-in actions capture this, so the runner has to stay at the same address for as long as
// its commands can run. The world is held by reference and must outlive the runner.
ScriptRunner::ScriptRunner(ScriptWorld& world, std::unique_ptr<LogCapture> log)
    : _world(world)
    , _log(log ? std::move(log) : std::make_unique<LogCapture>())
{
    AddBuiltins();
}

// A name that is already taken is replaced, built-in or not, because the constructor adds the
// built-ins before a caller can add anything.
void ScriptRunner::AddCommand(const std::string& name, Command command) { _commands[name] = std::move(command); }

const ScriptRunner::Command* ScriptRunner::Find(const ScriptLine& line, std::string& name) const
{
    // name is filled in even when nothing is found. A bare "expect" has no second word to look up,
    // so it ends as an unknown expectation. The returned pointer stays valid while other commands
    // are added, since map entries do not move.
    name = line.words[0];
    if (name == "expect") {
        if (line.words.size() < 2) return nullptr;
        name += " " + line.words[1];
    }
    auto it = _commands.find(name);
    return it == _commands.end() ? nullptr : &it->second;
}

// Reports only the first problem, in script order, and touches neither the world nor the runner's
// state, so a script can be checked without running it.
std::string ScriptRunner::Validate(const Script& script) const
{
    for (const ScriptLine& line : script.lines) {
        const std::string where = script.name + ":" + std::to_string(line.number) + ": ";
        std::string name;
        const Command* command = Find(line, name);
        if (!command) {
            if (line.words[0] == "expect") return where + "unknown expectation '" + line.text + "'";
            return where + "unknown command '" + line.words[0] + "'";
        }
        const int count = static_cast<int>(Args(line).size());
        // The count has to be settled before the check runs: checks and actions index Args
        // directly and rely on minArgs for those words to exist.
        if (count < command->minArgs || count > command->maxArgs) return where + "usage: " + command->usage;
        if (command->check) {
            std::string problem = command->check(line);
            if (!problem.empty()) return where + line.text + ": " + problem;
        }
    }
    return {};
}

ScriptOutcome ScriptRunner::Run(const Script& script)
{
    ScriptOutcome outcome;
    // _frames keeps counting across runs, so the frames of this run are the difference from here.
    const int framesAtStart = _frames;
    std::string problem = Validate(script);
    if (!problem.empty()) {
        // The outcome's line and frames stay 0 here; the line number of a bad command is only in
        // the message.
        outcome.exitCode = 2;
        outcome.message = problem;
        return outcome;
    }
    // Clears what an earlier run left behind; otherwise Step would refuse to move and this run
    // would end at its first line.
    _interruption = {};
    for (const ScriptLine& line : script.lines) {
        std::string name;
        // Not null here, because Validate has already found a command for every line.
        const Command* command = Find(line, name);
        // Step asks only after a frame, so this question catches an interruption around commands
        // that step none, such as "expect text". One already recorded is kept rather than
        // overwritten.
        if (_interruption.exitCode == 0) _interruption = _world.Interrupted();
        std::string seen = _interruption.exitCode ? std::string() : command->run(line, _world);
        // Tested before seen, so a command that was cut short counts as interrupted and not as
        // failed. A "wait 5" stopped early reports, for example, "after 12 frames".
        if (_interruption.exitCode) {
            // An interrupted run has not passed: it ends here, whatever the command was doing.
            outcome.exitCode = _interruption.exitCode;
            outcome.line = line.number;
            outcome.message = script.name + ":" + std::to_string(line.number) + ": " + line.text + ": "
                + _interruption.reason + " after " + std::to_string(_frames - framesAtStart) + " frames";
            break;
        }
        if (!seen.empty()) {
            outcome.exitCode = 1;
            outcome.line = line.number;
            outcome.message = script.name + ":" + std::to_string(line.number) + ": " + line.text + ": " + seen;
            break;
        }
    }
    // Reached after a break too, so failed and interrupted runs also report their frames.
    outcome.frames = _frames - framesAtStart;
    return outcome;
}

ScriptOutcome ScriptRunner::RunFile(const std::filesystem::path& file)
{
    ScriptParseResult parsed = ScriptParser::ParseFile(file);
    if (!parsed.ok) {
        ScriptOutcome outcome;
        outcome.exitCode = 2;
        outcome.message = parsed.error;
        return outcome;
    }
    return Run(parsed.script);
}

void ScriptRunner::Step(int frames)
{
    // Once an interruption is recorded, further calls step nothing, which lets a command such as a
    // long drag run through its remaining code without advancing the world. The frame after which
    // the interruption was seen is still counted.
    for (int i = 0; i < frames && _interruption.exitCode == 0; ++i) {
        _world.StepFrame();
        ++_frames;
        _interruption = _world.Interrupted();
    }
}

// Turns a command's target into screen pixels. screen is written only on success; otherwise the
// returned text says why there is no point.
std::string ScriptRunner::ResolvePoint(const std::string& target, Vec2& screen, bool mustBeActive)
{
    Vec2 canvas;
    // Points are tried first, so an object whose name reads as "x,y" cannot be reached by that
    // name.
    if (ReadPoint(target, canvas)) {
        screen = _world.CanvasToScreen(canvas);
        return {};
    }
    TargetInfo info = _world.FindTarget(target);
    // A found object gives its point even when hiddenBy is set; only Visibility looks at that
    // field.
    switch (info.status) {
    case TargetStatus::Found:
        screen = info.screenPoint;
        return {};
    case TargetStatus::Missing:
        return "no object '" + target + "'";
    case TargetStatus::Ambiguous:
        return "'" + target + "' is ambiguous (" + info.detail + ")";
    case TargetStatus::Inactive:
        if (!mustBeActive) {
            screen = info.screenPoint;
            return {};
        }
        return "'" + target + "' is switched off";
    }
    // Reached only if status holds none of the four named values.
    return "no object '" + target + "'";
}

void ScriptRunner::AddBuiltins()
{
    AddPointerCommands();
    AddKeyAndTimeCommands();
    AddExpectations();
}

// Goes through here rather than straight to the world so that _pointer stays current: Release lets
// go at that place and a drag starts from it.
void ScriptRunner::SetPointer(Vec2 at, bool down)
{
    _pointer = at;
    _pointerDown = down;
    _world.SetPointer(at, down);
}

// Leaves the pointer down on success; the caller decides when to call Release, and "down" leaves
// that to a later "up". When the target cannot be resolved, the pointer is not touched and no
// frame passes.
std::string ScriptRunner::Press(const std::string& target, int holdFrames)
{
    Vec2 at;
    std::string problem = ResolvePoint(target, at, true);
    if (!problem.empty()) return problem;
    SetPointer(at, true);
    // At least one frame has to pass while the pointer is down, or the world would never step with
    // it pressed. "hold X 0" therefore presses for one frame, like a tap.
    Step(std::max(holdFrames, 1));
    return {};
}

void ScriptRunner::Release()
{
    SetPointer(_pointer, false);
    // Gives the world a frame with the pointer up before the next command can press again.
    Step(1);
}

std::string ScriptRunner::Visibility(const std::string& target, bool wantVisible)
{
    Vec2 canvas;
    if (ReadPoint(target, canvas)) return "a point has no visibility; name an object";
    TargetInfo info = _world.FindTarget(target);
    // A missing or ambiguous object fails both expectations, so a misspelt name does not pass
    // "expect hidden".
    if (info.status == TargetStatus::Missing) return "no object '" + target + "'";
    if (info.status == TargetStatus::Ambiguous) return "'" + target + "' is ambiguous (" + info.detail + ")";
    // Visible means switched on and with no reason for not being drawn. An inactive object
    // therefore satisfies "expect hidden".
    const bool visible = info.status == TargetStatus::Found && info.hiddenBy.empty();
    if (visible == wantVisible) return {};
    if (wantVisible) return info.status == TargetStatus::Inactive ? "it is switched off" : "it is " + info.hiddenBy;
    return "it is visible";
}

// tap, hold, down, up and drag: the pointer goes down on one frame and up on a later one.
void ScriptRunner::AddPointerCommands()
{
    // Two frames in all: one with the pointer down, one with it up.
    AddCommand("tap", { 1, 1, "tap TARGET", nullptr, [this](const ScriptLine& l, ScriptWorld&) {
                           std::string problem = Press(Args(l)[0], 1);
                           if (!problem.empty()) return problem;
                           Release();
                           return std::string();
                       } });
    AddCommand("hold",
        { 2, 2, "hold TARGET SECONDS", [](const ScriptLine& l) { return CheckSeconds(Args(l)[1]); },
            [this](const ScriptLine& l, ScriptWorld&) {
                float seconds = 0;
                ScriptParser::ReadFloat(Args(l)[1], seconds);
                // "hold X 0.5" keeps the pointer down for 30 frames, and Release adds one more.
                std::string problem = Press(Args(l)[0], FramesFor(seconds));
                if (!problem.empty()) return problem;
                Release();
                return std::string();
            } });
    AddCommand("down",
        { 1, 1, "down TARGET", nullptr, [this](const ScriptLine& l, ScriptWorld&) { return Press(Args(l)[0], 1); } });
    AddCommand("up", { 0, 0, "up", nullptr, [this](const ScriptLine&, ScriptWorld&) {
                          Release();
                          return std::string();
                      } });
    AddCommand("drag",
        { 4, 4, "drag TARGET DX DY SECONDS",
            [](const ScriptLine& l) {
                auto a = Args(l);
                std::string p = CheckFloat(a[1]);
                if (p.empty()) p = CheckFloat(a[2]);
                if (p.empty()) p = CheckSeconds(a[3]);
                return p;
            },
            [this](const ScriptLine& l, ScriptWorld& world) {
                auto a = Args(l);
                Vec2 delta;
                float seconds = 0;
                // The results of the reads are ignored here and in the other actions because the
                // check has already accepted the same words.
                ScriptParser::ReadFloat(a[1], delta.x);
                ScriptParser::ReadFloat(a[2], delta.y);
                ScriptParser::ReadFloat(a[3], seconds);
                std::string problem = Press(a[0], 1);
                if (problem.size()) return problem;
                // Press has put the resolved start into _pointer. It is copied because SetPointer
                // changes _pointer on every step below.
                const Vec2 from = _pointer;
                // DX and DY are in canvas units while the pointer moves in screen pixels, so the
                // distance is converted by the call meant for differences, not for points.
                const Vec2 move = world.CanvasToScreenDelta(delta);
                // A drag of 0 seconds still needs one moving frame, which then jumps the whole
                // way.
                const int n = std::max(FramesFor(seconds), 1);
                for (int i = 1; i <= n; ++i) {
                    // Each position is worked out from the start, so rounding does not build up,
                    // and the last fraction is exactly 1. A drag of 0.1 s has n = 6 and takes 8
                    // frames: one pressed at the start, six moving, one released.
                    SetPointer(from + move * (static_cast<float>(i) / n), true);
                    Step(1);
                }
                Release();
                return std::string();
            } });
}

// back, wait, frames, screenshot and lang.
void ScriptRunner::AddKeyAndTimeCommands()
{
    AddCommand("back", { 0, 0, "back", nullptr, [this](const ScriptLine&, ScriptWorld& world) {
                            // The key is held for one frame and up for the next, so two "back"
                            // lines in a row are two separate presses.
                            world.SetBackKey(true);
                            Step(1);
                            world.SetBackKey(false);
                            Step(1);
                            return std::string();
                        } });
    AddCommand("wait",
        { 1, 1, "wait SECONDS", [](const ScriptLine& l) { return CheckSeconds(Args(l)[0]); },
            [this](const ScriptLine& l, ScriptWorld&) {
                float seconds = 0;
                ScriptParser::ReadFloat(Args(l)[0], seconds);
                // "wait 0.25" steps 15 frames and "wait 0" steps none.
                Step(FramesFor(seconds));
                return std::string();
            } });
    AddCommand("frames",
        { 1, 1, "frames N", [](const ScriptLine& l) { return CheckCount(Args(l)[0]); },
            [this](const ScriptLine& l, ScriptWorld&) {
                long long n = 0;
                ScriptParser::ReadInt(Args(l)[0], n);
                Step(static_cast<int>(n));
                return std::string();
            } });
    auto namesAFile
        = [](const ScriptLine& l) { return Args(l)[0].empty() ? std::string("no file name") : std::string(); };
    AddCommand("screenshot", { 1, 1, "screenshot FILE", namesAFile, [](const ScriptLine& l, ScriptWorld& world) {
                                  std::string error;
                                  if (!world.Screenshot(Args(l)[0], error))
                                      return error.empty() ? std::string("no screenshot written") : error;
                                  return std::string();
                              } });
    AddCommand("lang", { 1, 1, "lang CODE", nullptr, [](const ScriptLine& l, ScriptWorld& world) {
                            std::string error;
                            if (!world.SetLanguage(Args(l)[0], error))
                                return error.empty() ? "unknown language '" + Args(l)[0] + "'" : error;
                            return std::string();
                        } });
}

// expect visible, hidden, text, pref, log and scene.
void ScriptRunner::AddExpectations()
{
    AddCommand("expect visible", { 1, 1, "expect visible TARGET", nullptr, [this](const ScriptLine& l, ScriptWorld&) {
                                      return Visibility(Args(l)[0], true);
                                  } });
    AddCommand("expect hidden", { 1, 1, "expect hidden TARGET", nullptr, [this](const ScriptLine& l, ScriptWorld&) {
                                     return Visibility(Args(l)[0], false);
                                 } });
    AddCommand(
        "expect text", { 2, 2, "expect text TARGET \"TEXT\"", nullptr, [](const ScriptLine& l, ScriptWorld& world) {
                            auto a = Args(l);
                            std::string error;
                            std::optional<std::string> text = world.TextOf(a[0], error);
                            // The world has to give a reason with a missing text, since an empty
                            // string returned here means success.
                            if (!text) return error;
                            // Compared as exact text, unlike "expect pref": "1" and "1.0" differ
                            // here.
                            if (*text != a[1]) return "expected " + Quote(a[1]) + ", saw " + Quote(*text);
                            return std::string();
                        } });
    AddCommand("expect pref", { 2, 2, "expect pref KEY VALUE", nullptr, [](const ScriptLine& l, ScriptWorld& world) {
                                   auto a = Args(l);
                                   std::string error;
                                   std::optional<std::string> value = world.Pref(a[0], error);
                                   if (!value) return error.empty() ? "no value stored under '" + a[0] + "'" : error;
                                   if (!SameValue(*value, a[1])) return "expected " + a[1] + ", saw " + *value;
                                   return std::string();
                               } });
    AddCommand("expect log", { 1, 1, "expect log \"TEXT\"", nullptr, [this](const ScriptLine& l, ScriptWorld&) {
                                  const std::string wanted = Args(l)[0];
                                  // Searches the capture, which may have started before this run,
                                  // and uses nothing up, so the same text can be expected twice.
                                  if (_log->Contains(wanted)) return std::string();
                                  std::vector<LogLine> lines = _log->Lines();
                                  // Also guards lines.back() below, which needs at least one line.
                                  if (lines.empty()) return std::string("nothing was logged");
                                  return "no log line contains " + Quote(wanted)
                                      + "; last line: " + Quote(lines.back().text);
                              } });
    AddCommand("expect scene",
        { 1, 1, "expect scene INDEX", [](const ScriptLine& l) { return CheckSceneIndex(Args(l)[0]); },
            [](const ScriptLine& l, ScriptWorld& world) {
                long long wanted = 0;
                ScriptParser::ReadInt(Args(l)[0], wanted);
                const int seen = world.SceneIndex();
                if (seen != wanted)
                    return "expected scene " + std::to_string(wanted) + ", saw scene " + std::to_string(seen);
                return std::string();
            } });
}

} // namespace quill
