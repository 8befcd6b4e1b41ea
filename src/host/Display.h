// Where frames are drawn: a resizable window of phone proportions (the phone screen is drawn
// into a texture of its own size, then letterboxed into the window), or, without a display, a
// software renderer on a memory surface. Either way the engine draws the same screen-sized frame.
#pragma once

#include "host/Letterbox.h"
#include "platform/math/Vec.h"

#include <cstddef>
#include <string>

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
    SDL_Surface* Surface() const { return _surface; } // headless only
    int ScreenWidth() const { return _config.screenWidth; }
    int ScreenHeight() const { return _config.screenHeight; }
    std::string RendererName() const;

    void BeginFrame(Color clear); // the screen becomes the render target, cleared
    void SelectScreen(); // the screen becomes the render target, whole, not cleared
    void Present(); // window: letterboxed copy of the screen; headless: nothing
    const Letterbox& Mapping() const { return _letterbox; }
    void UpdateMapping(); // after a window resize

    // A mouse position in window points (top left, y down) in screen pixels (bottom left, y
    // up), through the window's pixel density and the letterbox.
    Vec2 WindowPointToScreen(int x, int y) const;

private:
    DisplayConfig _config;
    SDL_Window* _window = nullptr;
    SDL_Renderer* _renderer = nullptr;
    SDL_Texture* _screen = nullptr; // window mode: the phone screen
    SDL_Surface* _surface = nullptr; // headless: the phone screen
    void* _pixels = nullptr; // headless: the surface's memory, mapped by us
    size_t _pixelBytes = 0;
    Letterbox _letterbox;
    int _windowPixelWidth = 1; // the window's drawable size, whatever the render target is
    int _windowPixelHeight = 1;
    bool _videoStarted = false;
};

} // namespace quill
