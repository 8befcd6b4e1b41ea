// Where frames are drawn: a resizable window of phone proportions (the phone screen is drawn
// into a texture of its own size, then letterboxed into the window), or, without a display, a
// software renderer on a memory surface. Either way the engine draws the same screen-sized frame.
// Where the only GPU renderer is OpenGL on a software rasteriser (Mesa's llvmpipe under Xvfb),
// or there is none, the window takes the headless path instead: our own rasteriser draws the
// screen into a memory surface, and presenting scales it into the window's own surface.
#pragma once

#include "host/render/Letterbox.h"
#include "platform/math/Vec.h"

#include <cstddef>
#include <filesystem>
#include <future>
#include <string>
#include <thread>

struct SDL_Renderer;
struct SDL_Surface;
struct SDL_Texture;
struct SDL_Window;

namespace quill {

struct DisplayConfig {
    bool headless = false; // true: never try a window
    int screenWidth = 1080;
    int screenHeight = 1920;
    std::string title = "Quillmere";
    // SDL video driver for the window; empty: SDL's own choice, and headless without a display.
    // Tests open real windows on "offscreen".
    std::string videoDriver;
    // Keep SDL's renderer even where it draws on the CPU (benchmarks set it to compare the two).
    bool keepSdlRenderer = false;
};

// What decides whether a GPU renderer is worth starting for a window, found before any is started.
struct GpuProbe {
    bool renderDriverChosen = false; // SDL_RENDER_DRIVER names one: the user's choice, tried as it is
    bool softwareForced = false; // LIBGL_ALWAYS_SOFTWARE: Mesa would draw on the CPU
    bool renderNode = false; // a GPU device this process may open (/dev/dri/renderD*, /dev/nvidiactl)
    bool x11 = false; // the window is on an X server...
    bool x11Direct = false; // ...that hands out direct rendering (DRI3 or DRI2; Xvfb and Xvnc do not)
};

class Display {
public:
    Display() = default;
    ~Display();
    Display(const Display&) = delete;
    Display& operator=(const Display&) = delete;

    // Opens a window when asked and a display is there; otherwise logs "no display: running
    // headless" (unless headless was asked for) and draws on a surface. False when not even
    // that works (error logged).
    bool Open(const DisplayConfig& config);
    void Close();

    bool Headless() const { return _window == nullptr; }
    SDL_Renderer* Renderer() const { return _renderer; }
    SDL_Window* Window() const { return _window; }
    SDL_Surface* Surface() const { return _surface; } // headless, or a window drawn by our rasteriser
    bool WindowSurfaceMode() const { return _windowSurface; }
    int ScreenWidth() const { return _config.screenWidth; }
    int ScreenHeight() const { return _config.screenHeight; }
    std::string RendererName() const; // "opengl on llvmpipe (...)" for GL drawn on the CPU
    // False where a GPU renderer could only draw on the CPU, which our own rasteriser beats: the
    // window then never starts one (an OpenGL driver on the CPU costs 50-70 MB and 50 ms).
    static bool GpuMayDraw(const GpuProbe& probe);

    void BeginFrame(Color clear); // the screen becomes the render target, cleared
    void SelectScreen(); // the screen becomes the render target, whole, not cleared
    // Window: letterboxed copy of the screen; headless: nothing. unchanged: the screen holds what
    // was presented last, so the window is not presented again (unless it was resized or
    // uncovered since).
    void Present(bool unchanged = false);
    void Invalidate() { _presentAll = true; } // the window lost its contents
    const Letterbox& Mapping() const { return _letterbox; }
    void UpdateMapping(); // after a window resize
    // The phone's screen becomes this size (the phone turned): the screen is made again, so the
    // renderer may be another one (a drawing's textures of the old one must be gone first). False,
    // with one error line, when it cannot be made; the old screen is kept then.
    bool ResizeScreen(int width, int height);

    // The window's icon, from a picture file (the app icon); false, with one error line naming the
    // file, when it cannot be read. Headless there is no window and nothing to set: false.
    bool SetIcon(const std::filesystem::path& file); // at once; false (and one line) when it cannot be read
    // The same made on a worker (a decode and a scale of a few milliseconds): StepIcon puts it on
    // the window once it is ready (or at once with `wait`), true when it did.
    void StartIcon(const std::filesystem::path& file);
    bool StepIcon(bool wait = false);
    const std::filesystem::path& Icon() const { return _icon; } // the file set last, empty if none

    // A mouse position in window points (top left, y down) in screen pixels (bottom left, y
    // up), through the window's pixel density and the letterbox.
    Vec2 WindowPointToScreen(int x, int y) const;

private:
    void PresentToSurface(bool unchanged);
    bool MakeSurface(); // the screen as our own surface, and its software renderer
    void FreeSurface();

    DisplayConfig _config;
    SDL_Window* _window = nullptr;
    SDL_Renderer* _renderer = nullptr;
    SDL_Texture* _screen = nullptr; // window mode: the phone screen
    SDL_Surface* _surface = nullptr; // headless: the phone screen
    void* _pixels = nullptr; // headless: the surface's memory, mapped by us
    size_t _pixelBytes = 0;
    std::thread _populate;
    // The window icon from its file, made ready for the window on any thread.
    struct IconResult {
        SDL_Surface* icon = nullptr;
        std::string error;
    };
    static IconResult MakeIcon(const std::filesystem::path& file);
    std::future<IconResult> _iconJob; // the window icon while a worker makes it
    std::filesystem::path _iconFile; // faults the screen's pages in while the first scene loads
    Letterbox _letterbox;
    int _windowPixelWidth = 1; // the window's drawable size, whatever the render target is
    int _windowPixelHeight = 1;
    bool _videoStarted = false;
    bool _windowSurface = false; // a window our rasteriser draws, presented through its surface
    bool _presentAll = true; // the window surface needs its bars and the whole screen again
    SDL_Surface* _scaled = nullptr; // the screen at its size in the window, before conversion
    std::filesystem::path _icon;
    std::string _rendererDetail; // SDL's renderer on the CPU: which, and on what rasteriser
};

} // namespace quill
