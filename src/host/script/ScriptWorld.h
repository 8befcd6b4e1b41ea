// What the script runner drives: the running app seen from outside, as a person would use it
// (a pointer, a back key, the frames going by) plus the read-outs that expectations check.
// The host implements it over the engine; tests may implement it over anything.
#pragma once

#include "platform/math/Vec.h"

#include <filesystem>
#include <optional>
#include <string>

namespace quill {

enum class TargetStatus { Found, Missing, Ambiguous, Inactive };

struct TargetInfo {
    TargetStatus status = TargetStatus::Missing;
    Vec2 screenPoint; // where a pointer aimed at it goes: screen pixels, origin bottom left
    std::string hiddenBy; // why it is not drawn though switched on ("faded out"); empty: drawn
    std::string detail; // ambiguous: the paths that matched
};

// The person running a script stopped it (Ctrl-C, a closed window): the run ends with exitCode.
struct ScriptInterruption {
    int exitCode = 0; // 0: not interrupted
    std::string reason; // "interrupted by SIGINT"
};

class ScriptWorld {
public:
    virtual ~ScriptWorld() = default;

    virtual void StepFrame() = 0; // one frame of the fixed step, with the input set below
    virtual void SetPointer(Vec2 screen, bool down) = 0;
    virtual void SetBackKey(bool down) = 0;

    // An object path from a scene root ("Canvas/Menu/PlayButton") or a unique object name.
    virtual TargetInfo FindTarget(const std::string& target) = 0;
    virtual Vec2 CanvasToScreen(Vec2 canvas) = 0; // canvas units, origin bottom left
    virtual Vec2 CanvasToScreenDelta(Vec2 canvasDelta) = 0;

    // The text of the label on the target; none with a reason in error.
    virtual std::optional<std::string> TextOf(const std::string& target, std::string& error) = 0;
    virtual std::optional<std::string> Pref(const std::string& key, std::string& error) = 0;
    virtual int SceneIndex() = 0;
    virtual bool Screenshot(const std::filesystem::path& file, std::string& error)
        = 0; // whole screen, written when it returns
    virtual bool SetLanguage(const std::string& code, std::string& error) = 0;
    // Asked between frames and before each command; the run stops at the first that says so.
    virtual ScriptInterruption Interrupted() { return {}; }
};

} // namespace quill
