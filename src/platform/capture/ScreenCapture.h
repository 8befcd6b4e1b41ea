// Reads what a renderer has drawn into an RGBA image. Areas are in screen pixels with the origin
// at the bottom left (the engine's convention); the renderer's rows run from the top down.
#pragma once

#include "platform/capture/RgbaImage.h"
#include "platform/math/Vec.h"

#include <functional>

struct SDL_Renderer;

namespace quill {

class ScreenCapture {
public:
    // The image is trunc(width) x trunc(height) pixels; its lower-left pixel is read from
    // floor(area.x), floor(area.y). Parts of the area outside the drawn frame stay transparent
    // black. An empty area, or a renderer that cannot be read, gives an empty image and an
    // error line.
    static RgbaImage Read(SDL_Renderer* renderer, Rect area);
    static RgbaImage ReadAll(SDL_Renderer* renderer); // the whole current render target

    // The app's captures read the host's screen: the host registers its renderer once the
    // display is open (null when it closes). Main thread; read at the end of a frame, when the
    // frame just drawn is still in the render target.
    static void SetScreenRenderer(SDL_Renderer* renderer);
    static SDL_Renderer* ScreenRenderer();
    static RgbaImage ReadScreen(Rect area);
    // A host whose screen shows more than the app's frame (a desktop stand-in for what the
    // phone draws outside the app) reads the app's captures itself; empty: read the renderer.
    static void SetScreenReader(std::function<RgbaImage(Rect)> reader);
};

} // namespace quill
