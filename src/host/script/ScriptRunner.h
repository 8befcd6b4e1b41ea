// Runs a script against a ScriptWorld at a fixed step of 1/60 s, so a run is exactly repeatable.
// Every line is checked before the first one runs; the run stops at the first command that
// fails, with its line number and what was seen instead. More commands (the microphone, ad
// outcomes) are added with AddCommand by the services that own them.
#pragma once

#include "host/script/ScriptParser.h"
#include "host/script/ScriptWorld.h"
#include "platform/log/Log.h"

#include <functional>
#include <map>
#include <memory>
#include <string>

namespace quill {

struct ScriptOutcome {
    // 0 ran to the end, 1 a command failed, 2 the script is not valid; interrupted: the world's
    // code (128 + the signal for a signal)
    int exitCode = 0;
    int line = 0; // the failing line, 0 when none
    std::string message; // "<file>:<line>: <command>: <what was seen>"
    int frames = 0; // frames stepped
};

class ScriptRunner {
public:
    static constexpr float FrameStep = 1.0f / 60.0f;
    static int FramesFor(float seconds); // whole frames covering the time, at least 0

    // Check: an empty text when the arguments are well formed, else what is wrong.
    // Run: an empty text on success, else what was seen instead.
    using Check = std::function<std::string(const ScriptLine&)>;
    using Action = std::function<std::string(const ScriptLine&, ScriptWorld&)>;
    struct Command {
        int minArgs = 0;
        int maxArgs = 0;
        std::string usage; // "tap TARGET"
        Check check; // may be empty
        Action run;
    };

    // Starts collecting the log for "expect log", or takes over a capture started earlier (the
    // host starts one before the first scene loads).
    explicit ScriptRunner(ScriptWorld& world, std::unique_ptr<LogCapture> log = nullptr);
    // name: the first word, or "expect <what>" for expectations.
    void AddCommand(const std::string& name, Command command);

    std::string Validate(const Script& script) const; // empty, or the first problem
    ScriptOutcome Run(const Script& script);
    ScriptOutcome RunFile(const std::filesystem::path& file);

    const LogCapture& LogSinceStart() const { return *_log; }
    Vec2 PointerPosition() const { return _pointer; }

private:
    const Command* Find(const ScriptLine& line, std::string& name) const;
    std::string ResolvePoint(const std::string& target, Vec2& screen, bool mustBeActive);
    void Step(int frames);
    // The pointer as the commands move it: down at a point, pressed on a target for some frames,
    // let go where it is (one frame).
    void SetPointer(Vec2 at, bool down);
    std::string Press(const std::string& target, int holdFrames);
    void Release();
    std::string Visibility(const std::string& target, bool wantVisible); // empty when as wanted

    void AddBuiltins(); // the three groups below
    void AddPointerCommands();
    void AddKeyAndTimeCommands();
    void AddExpectations();

    ScriptWorld& _world;
    std::map<std::string, Command> _commands;
    std::unique_ptr<LogCapture> _log;
    Vec2 _pointer;
    bool _pointerDown = false;
    int _frames = 0;
    ScriptInterruption _interruption; // set once a run is interrupted: no frame steps after it
};

} // namespace quill
