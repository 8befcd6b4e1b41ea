// The desktop's share sheet: what the app's "send" activity shows, drawn by the host above the
// app as a phone's sheet would be. It shows the message and a thumbnail of the picture, with
// "Copy text" (to the desktop clipboard), "Open picture" (the desktop's viewer, through the safe
// opener) and "Close". Objects: ShareSheet, ShareSheetTitle, ShareSheetText, ShareSheetImage,
// ShareSheetCopy, ShareSheetOpen, ShareSheetClose. A new share replaces an open sheet.
#pragma once

#include "platform/android/SimulatedAndroid.h"
#include "platform/scene/Handle.h"

#include <string>

namespace quill {

class Engine;
class Label;
class SceneObject;

class HostShareSheet {
public:
    explicit HostShareSheet(Engine& engine)
        : _engine(engine)
    {
    }
    ~HostShareSheet();

    void Show(const StartedActivity& request);
    void Close();
    bool IsOpen() const { return _root.Get() != nullptr; }
    SceneObject* Sheet() const { return _root.Get(); }
    const StartedActivity& Request() const { return _request; } // the one shown last
    const std::string& Copied() const { return _copied; } // the last text put on the clipboard

private:
    void Copy();
    void OpenPicture();

    Engine& _engine;
    Handle<SceneObject> _root;
    Handle<Label> _copyLabel;
    StartedActivity _request;
    std::string _copied;
};

} // namespace quill
