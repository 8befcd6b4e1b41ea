// The window's chrome around the app's frame.
#include "host/shell/WindowChrome.h"

#include "host/render/Display.h"
#include "host/render/SceneRenderer.h"
#include "host/shell/HostAds.h"
#include "host/shell/HostPermissions.h"
#include "host/shell/HostShareSheet.h"
#include "platform/device/Device.h"
#include "platform/resources/Resources.h"

#include <SDL.h>
#include <algorithm>
#include <cstdio>

namespace quill {

// Only a reference is kept, so the display has to outlive this object.
WindowChrome::WindowChrome(Display& display)
    : _display(display)
{
}

void WindowChrome::Start(bool fpsOverlay)
{
    _fpsOverlay = fpsOverlay;
    _fpsShown.clear();
}

// Belongs directly before the first frame: EndFrame measures from this mark, and from the time of
// the frame before after that.
void WindowChrome::StartClock() { _lastFrameTicks = SDL_GetPerformanceCounter(); }

// Each overlay has a name, a function that finds its object and one that closes it. These
// functions hold plain pointers to the services, so DropOverlays has to come before the services
// go. Permissions and sheet may be null and are then left out.
void WindowChrome::AddOverlays(Engine& engine, HostPermissions* permissions, HostShareSheet* sheet, HostAds& ads)
{
    _overlays = std::make_unique<HostOverlays>(engine);
    if (permissions) {
        _overlays->Add({ "permission dialog", [permissions] { return permissions->Dialog(); },
            [permissions] { permissions->Dismiss(); } });
    }
    if (sheet) _overlays->Add({ "share sheet", [sheet] { return sheet->Sheet(); }, [sheet] { sheet->Close(); } });
    HostAds* shown = &ads;
    _overlays->Add({ "full-screen ad", [shown] { return shown->FullScreenAd(); }, [shown] { shown->Back(); } });
}

void WindowChrome::DropOverlays() { _overlays.reset(); }

void WindowChrome::Shake(int milliseconds)
{
    SDL_Window* window = _display.Window();
    if (!window) return; // headless: the log line is all there is
    // A shake that starts during another first puts the window back; otherwise the position read
    // below would be a shaken one, and the window would drift.
    if (_shakeFrames > 0) SDL_SetWindowPosition(window, _shakeX, _shakeY);
    // Counted at 60 frames a second and cut at one second: 400 ms gives 24 frames, 5000 ms gives
    // 60, and anything under 17 ms rounds down to none.
    _shakeFrames = std::min(milliseconds, 1000) * 60 / 1000;
    if (_shakeFrames > 0) SDL_GetWindowPosition(window, &_shakeX, &_shakeY);
}

void WindowChrome::StepShake()
{
    SDL_Window* window = _display.Window();
    if (_shakeFrames <= 0 || !window) return;
    --_shakeFrames;
    // A few pixels each way, frame by frame, then back where it was.
    static const int offsets[] = { 6, -6, 4, -4 };
    // The count has already gone down, so the last step sees 0 and puts the window home. With 3
    // frames left the steps see 2, 1 and 0, which move it by 4, -6 and 0 pixels.
    const int dx = _shakeFrames == 0 ? 0 : offsets[_shakeFrames % 4];
    SDL_SetWindowPosition(window, _shakeX + dx, _shakeY);
}

void WindowChrome::RestoreWindow()
{
    if (_shakeFrames > 0 && _display.Window()) SDL_SetWindowPosition(_display.Window(), _shakeX, _shakeY);
    _shakeFrames = 0;
    // Switched on again only if this object switched it off.
    if (_screenSaverOff) {
        SDL_EnableScreenSaver();
        _screenSaverOff = false;
    }
}

void WindowChrome::EndFrame(int framesRun)
{
    StepShake();
    // "Keep the screen awake": the desktop's screensaver stays off while the app asks for it.
    const bool awake = Device::SleepTimeoutSetting() == SleepTimeout::NeverSleep;
    // SDL is called only when the app's wish differs from what was last set, not in every frame.
    if (awake != _screenSaverOff && _display.Window()) {
        if (awake) {
            SDL_DisableScreenSaver();
        } else {
            SDL_EnableScreenSaver();
        }
        _screenSaverOff = awake;
    }
    // The app icon on the window, made on a worker once the first frame shows, so decoding it
    // holds no frame back.
    if (framesRun == 1 && _display.Window()) _display.StartIcon(Resources::Root() / "icon.png");
    _display.StepIcon();
    const unsigned long long now = SDL_GetPerformanceCounter();
    const double elapsed
        = static_cast<double>(now - _lastFrameTicks) / static_cast<double>(SDL_GetPerformanceFrequency());
    _lastFrameTicks = now;
    // A running average that takes a tenth of each new value: at 60 fps, one frame of 0.1 s gives
    // 54 + 1 = 55. The first value is taken whole, and an elapsed time of zero is skipped, as it
    // would divide by zero.
    if (elapsed > 0) _fps = _fps == 0 ? 1.0 / elapsed : _fps * 0.9 + 0.1 / elapsed;
}

std::string WindowChrome::FpsText() const
{
    char fps[32] = "";
    if (_fpsOverlay) std::snprintf(fps, sizeof fps, "%.0f fps", _fps);
    return fps;
}

void WindowChrome::DrawFps(SceneRenderer& renderer, float screenHeight)
{
    // Noted even without the overlay, since FpsChanged compares with it to decide on another
    // drawing. The text is rounded to whole numbers, so small changes ask for none.
    _fpsShown = FpsText();
    if (!_fpsOverlay) return;
    // All sizes follow the height: 960 pixels give a text size of 20 and a box 110 wide and 32
    // high, from y = 928 to 960.
    const float size = screenHeight / 48.0f;
    renderer.GetPainter().FillRect({ 0, screenHeight - size * 1.6f, size * 5.5f, size * 1.6f }, { 0, 0, 0, 0.6f });
    renderer.DrawText(_fpsShown, { size * 0.3f, screenHeight - size * 1.2f }, size, { 1, 1, 0.3f, 1 });
}

void WindowChrome::TurnScreen(int width, int height, float dpi, bool dropSafeArea)
{
    Device::SetScreen(width, height, dpi);
    // Only a screen wider than high is landscape; a square one counts as portrait.
    Device::SetOrientation(width > height ? ScreenOrientation::LandscapeLeft : ScreenOrientation::Portrait);
    if (dropSafeArea) Device::SetSafeArea(std::nullopt);
}

} // namespace quill
