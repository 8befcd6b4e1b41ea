// The desktop host: sets the device up from the options, opens the display (a window, or
// headless), loads the first scene of the build order into the engine and runs the frame loop,
// either by itself (60 frames a second, mouse and keys as input) or driven by a script at a
// fixed step of 1/60 s. Tests drive it the same way, headless. What surrounds the frame (the
// window's icon and shake, the overlays, the frame-rate corner) is its WindowChrome.
#pragma once

#include "host/render/Display.h"
#include "host/render/Painter.h"
#include "host/render/SceneRenderer.h"
#include "host/shell/FrameRecorder.h"
#include "host/shell/HostAds.h"
#include "host/shell/HostOptions.h"
#include "host/shell/HostOverlays.h"
#include "host/shell/WindowChrome.h"
#include "platform/capture/RgbaImage.h"
#include "platform/log/Log.h"
#include "platform/scene/Engine.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>
#include <string>

union SDL_Event;

namespace quill {

class HostPermissions;
class HostShareSheet;
class JavaBridge;
class PermissionService;
class PlayRecorder;
class PrefsBackend;

// The services a host puts behind the engine's interfaces, filled by each host's main: the desktop's
// (host/desktop/DesktopServices) and the web page's (host/web/WebMain) bring their own store;
// where a host brings no permissions or android, the shell's own run, drawn over the app.
struct HostServices {
    std::function<std::unique_ptr<PrefsBackend>()> prefs; // the preference store, made at each start
    std::filesystem::path prefsFile; // the store's file in the data folder, named in the host's lines
    std::function<std::unique_ptr<PermissionService>()> permissions; // empty: the shell's dialog (HostPermissions)
    // Empty: the simulated Android runtime with the shell's share sheet and the window's shake.
    std::function<std::shared_ptr<JavaBridge>()> android;
};

class HostApp {
public:
    // --dump-scene N: prints that scene of the build order and returns the exit code.
    static int DumpScene(const HostOptions& options, std::ostream& out, std::ostream& err);
    explicit HostApp(HostServices services);
    ~HostApp();
    HostApp(const HostApp&) = delete;
    HostApp& operator=(const HostApp&) = delete;

    // The whole run: start, loop or script, stop. Returns the process exit code.
    int Run(const HostOptions& options);

    // Pieces of a run, for tests and benchmarks.
    bool Start(const HostOptions& options); // false: one error line said why
    void Stop();
    void StepFrame(float seconds); // desktop events, one engine frame, present
    // Between frames of a paced run: how long to sleep when `periodLeft` seconds of the frame
    // period remain. Until the next timer or timed wait falls due, if that comes first.
    double IdleSeconds(double periodLeft) const;
    // Sleeps up to that long; in a window a desktop event (a click, a key, the window uncovered)
    // ends the sleep at once and is handled. True when an event woke it.
    bool SleepBetweenFrames(double seconds);
    // The loop of a run by itself (a window, or headless without a frame count), paced to real
    // time; for `seconds` of wall time, or until quit when 0. Returns the exit code.
    int RunPaced(double seconds = 0);
    bool QuitRequested() const;
    // Why the run must stop now, as the user asked (a signal, the window's close button, Escape
    // while a script plays); empty when it goes on. StopCode is the exit code it ends with.
    std::string StopReason() const;
    int StopCode() const;

    Engine& GetEngine() { return *_engine; }
    Display& GetDisplay() { return _display; }
    SceneRenderer& Renderer() { return *_renderer; }
    // The phone's screen becomes width x height pixels (the phone turned, a window of another
    // shape), at dpi when it is above 0, else at the density it had; the app lays itself out on it
    // from the next frame. False, with one error line, when the screen could not be made.
    bool ResizeScreen(int width, int height, float dpi = 0);
    int FramesRun() const { return _frames; }
    // Frames whose drawing ran. A frame in which nothing drawn changed (no widget, text,
    // picture, tween, switch or scene load) is not drawn: the screen still holds it.
    int FramesDrawn() const { return _framesDrawn; }
    bool DrewLastFrame() const { return _drewThisFrame; }
    void SetRedrawEveryFrame(bool on) { _redrawEveryFrame = on; } // benchmarks that time the drawing
    bool Scripted() const { return _scripted; }
    std::unique_ptr<LogCapture> TakeStartLog() { return std::move(_startLog); } // lines since Start
    void SetScripted(bool on) { _scripted = on; } // scripts own the pointer: the mouse is ignored
    HostPermissions* Permissions() const { return _permissions; } // the desktop's permission service while started
    HostShareSheet* ShareSheet() const { return _shareSheet.get(); } // none with --no-android
    HostAds* Ads() const { return _ads.get(); } // the ad network and its overlays while started
    FrameRecorder& Frames() { return _recorder; } // --frame-stats and --trace
    HostOverlays* Overlays() const { return _chrome.Overlays(); } // what covers the app while started
    PlayRecorder* Recorder() const { return _play.get(); } // with --record, while started

private:
    static void ApplyDevice(const HostOptions& options);
    void PumpEvents();
    void HandleEvent(const SDL_Event& e);
    void Draw();
    RgbaImage ReadAppFrame(Rect area); // what the app's screen captures read
    int RunLoop(const HostOptions& options);
    int StopAfterSignal(); // the exit code: 0, or the one a pending signal asks for
    int RunScript(const HostOptions& options);
    void StartAndroid(const HostOptions& options);
    void MakeRenderer(); // the drawing, on the display's renderer and screen

    // What the run is made of.
    HostServices _services;
    Display _display;
    std::unique_ptr<Engine> _engine;
    std::unique_ptr<SceneRenderer> _renderer;
    std::unique_ptr<LogCapture> _startLog;
    HostPermissions* _permissions = nullptr; // owned by Permissions
    std::unique_ptr<HostShareSheet> _shareSheet;
    std::unique_ptr<HostAds> _ads;
    FrameRecorder _recorder;
    WindowChrome _chrome { _display };
    std::unique_ptr<PlayRecorder> _play; // --record: the window's input goes through it
    bool _micFed = false; // --mic: a file or silence in place of the device
    std::string _startScene; // a scene of the build order to start at instead of the first
    bool _started = false;
    bool _eventsStarted = false;

    // The frame loop: what was drawn, and what the input asked for.
    int _renderCallback = -1;
    int _frames = 0;
    int _framesDrawn = 0;
    std::uint64_t _drawnVersion = 0; // the Redraw version the screen shows; 0: nothing drawn yet
    std::uint64_t _scenesDecoded = 0; // the engine's scene loads whose pictures went to the decoders
    bool _drewThisFrame = false;
    bool _redrawEveryFrame = false;
    bool _scripted = false;
    bool _quit = false;
    bool _windowClosed = false;
    bool _escapeStop = false; // Escape during a script: the keyboard is not the app's then
};

} // namespace quill
