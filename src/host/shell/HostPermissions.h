// The desktop's runtime permissions: what the user answered is remembered in the data folder
// ("permissions", one "name granted|denied" a line), and a request shows a system-style dialog
// drawn above the app ("Allow Quillmere to record audio?" with Deny and Allow; objects
// PermissionDialog, PermissionAllow, PermissionDeny). The answer goes to Permissions::Answer.
#pragma once

#include "platform/device/Permissions.h"
#include "platform/scene/Handle.h"

#include <filesystem>
#include <map>
#include <string>

namespace quill {

class Engine;
class SceneObject;

class HostPermissions : public PermissionService {
public:
    enum class State { Ask, Granted, Denied };
    static constexpr const char* Microphone = "android.permission.RECORD_AUDIO";

    // Reads what the data folder remembers; a missing or unreadable file remembers nothing.
    HostPermissions(Engine& engine, std::filesystem::path folder);

    bool IsGranted(const std::string& permission) const override;
    void Request(const std::string& permission) override; // shows the dialog unless granted

    State Get(const std::string& permission) const;
    // Remembers the state (Ask forgets it). A dialog open for the permission is answered by
    // Granted or Denied as if its button had been pressed.
    void Set(const std::string& permission, State state);
    bool DialogOpen() const { return _dialog.Get() != nullptr; }
    SceneObject* Dialog() const { return _dialog.Get(); }
    // The back key on the open dialog: a denial for this request, as the system's dialog takes
    // it; nothing is remembered, so the next request asks again.
    void Dismiss();

    static bool ParseState(const std::string& word, State& state); // grant|deny|ask|reset
    std::filesystem::path File() const { return _file; }

private:
    void Load();
    void KeepAside(const std::string& what); // one error line saying what is wrong and where it went
    void Save() const;
    void ShowDialog(const std::string& permission);
    void Close(bool granted);

    Engine& _engine;
    std::filesystem::path _file;
    std::map<std::string, State> _states;
    Handle<SceneObject> _dialog;
    std::string _asking; // the permission the open dialog asks for
    bool _unsaved = false; // a record not ours could not be moved: it is left as it is
};

} // namespace quill
