// The script runner's view of the running host: the pointer and the back key go into the
// engine's input queue exactly as the mouse and the keyboard would, and the read-outs come from
// the live scene, the preference store and the screen.
#pragma once

#include "host/script/ScriptWorld.h"

#include <vector>

namespace quill {

class SceneObject;
class HostApp;
class ScriptRunner;

class HostScriptWorld : public ScriptWorld {
public:
    explicit HostScriptWorld(HostApp& app);

    void AddServiceCommands(ScriptRunner& runner); // mic FILE | mic off, seed N

    void StepFrame() override;
    void SetPointer(Vec2 screen, bool down) override;
    void SetBackKey(bool down) override;
    TargetInfo FindTarget(const std::string& target) override;
    Vec2 CanvasToScreen(Vec2 canvas) override;
    Vec2 CanvasToScreenDelta(Vec2 canvasDelta) override;
    std::optional<std::string> TextOf(const std::string& target, std::string& error) override;
    std::optional<std::string> Pref(const std::string& key, std::string& error) override;
    int SceneIndex() override;
    bool Screenshot(const std::filesystem::path& file, std::string& error) override;
    bool SetLanguage(const std::string& code, std::string& error) override;
    ScriptInterruption Interrupted() override; // a signal, the window closed, Escape

    // Every object (switched off ones too) that a target names: a path from a scene root when
    // it holds '/', else a name.
    std::vector<SceneObject*> Matches(const std::string& target) const;
    HostApp& App() const { return _app; }

private:
    static void AddSeedCommand(ScriptRunner& runner);

    HostApp& _app;
    bool _down = false;
    bool _backWasDown = false;
    Vec2 _last {};
};

} // namespace quill
