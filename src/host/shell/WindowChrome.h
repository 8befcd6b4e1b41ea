// What the desktop host puts around the app's frame, apart from the frame loop: the window's
// icon, its shake when the app vibrates, the screensaver kept off while the app keeps the screen
// awake, the overlays of the desktop's services over the app, the frame-rate overlay, and the
// device's screen turned to a new shape.
#pragma once

#include "host/shell/HostOverlays.h"

#include <memory>
#include <string>

namespace quill {

class Display;
class Engine;
class HostAds;
class HostPermissions;
class HostShareSheet;
class SceneRenderer;

class WindowChrome {
public:
    explicit WindowChrome(Display& display);

    void Start(bool fpsOverlay); // a run begins: --fps-overlay, nothing of the last run shown
    void StartClock(); // the frame rate counts from now
    // Above each other as their canvases sort: the permission dialog, the share sheet, the ads.
    void AddOverlays(Engine& engine, HostPermissions* permissions, HostShareSheet* sheet, HostAds& ads);
    HostOverlays* Overlays() const { return _overlays.get(); }
    void DropOverlays();
    void Shake(int milliseconds); // the window's answer to the vibrator
    void RestoreWindow(); // back where it was, the screensaver as the desktop has it
    // After each frame (framesRun counts it): the shake goes on, the screensaver follows the app,
    // the icon is made once the first frame shows, and the frame rate takes this frame's time.
    void EndFrame(int framesRun);

    // The frame-rate overlay: whether the frame must be drawn again for it, and its drawing,
    // in a corner of a screen of that height, after the app's.
    bool FpsChanged() const { return FpsText() != _fpsShown; }
    void DrawFps(SceneRenderer& renderer, float screenHeight);

    // The device's screen becomes width x height pixels at dpi, turned as its shape says; its
    // safe area is dropped where dropSafeArea (one of the old shape means nothing on the new one).
    static void TurnScreen(int width, int height, float dpi, bool dropSafeArea);

private:
    std::string FpsText() const; // empty without the overlay
    void StepShake();

    Display& _display;
    std::unique_ptr<HostOverlays> _overlays;
    int _shakeFrames = 0;
    int _shakeX = 0, _shakeY = 0; // where the window was before it shook
    bool _screenSaverOff = false;
    bool _fpsOverlay = false;
    std::string _fpsShown; // the frame rate the overlay shows
    double _fps = 0;
    unsigned long long _lastFrameTicks = 0;
};

} // namespace quill
