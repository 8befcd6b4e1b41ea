// The desktop's share sheet: what the app's "send" activity shows, drawn by the host above the
// app as a phone's sheet would be. It shows the message and a thumbnail of the picture, with
// "Copy text" (to the desktop clipboard), "Open image" (the desktop's viewer, through the safe
// opener) and "Close". Objects: ShareSheet, ShareSheetTitle, ShareSheetText, ShareSheetImage,
// ShareSheetCopy, ShareSheetOpen, ShareSheetClose. A new share replaces an open sheet.
#pragma once

#include "platform/android/SimulatedAndroid.h"
#include "platform/scene/Handle.h"
#include "platform/ui/TextureDecoder.h"

#include <memory>
#include <string>

namespace quill {

class Button;
class Engine;
class Image;
class Label;
class SceneObject;

class HostShareSheet {
public:
    explicit HostShareSheet(Engine& engine);
    ~HostShareSheet();

    void Show(const StartedActivity& request);
    void Close();
    bool IsOpen() const { return _root.Get() != nullptr; }
    SceneObject* Sheet() const { return _root.Get(); }
    const StartedActivity& Request() const { return _request; } // the one shown last
    const std::string& Copied() const { return _copied; } // the last text put on the clipboard
    bool PicturePending() const { return _picture != nullptr; } // its pixels are still decoding
    // Waits for the picture's pixels and shows them: scripts do before each frame, so the sheet
    // looks the same at the same frame of every run.
    void WaitForPicture();

private:
    void Copy();
    void OpenPicture();
    void TakePicture(bool wait); // the decoded pixels into the thumbnail, once they are there

    Engine& _engine;
    Handle<SceneObject> _root;
    Handle<Label> _copyLabel;
    Handle<Image> _thumb;
    Handle<SceneObject> _mat;
    Handle<Button> _open;
    std::shared_ptr<TextureDecoder::Job> _picture; // the thumbnail's pixels while they decode
    int _pictureCallback = -1;
    StartedActivity _request;
    std::string _copied;
};

} // namespace quill
