// Screen reads through SDL_RenderReadPixels, clipped to the render target and flipped from the
// engine's bottom-left origin to SDL's top-left one.
#include "platform/capture/ScreenCapture.h"

#include "platform/log/Log.h"

#include <SDL.h>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

namespace quill {

namespace {
// Each read asks for the size of the current render target, or of the renderer's output when no
// target is set, then clips and flips the requested area against it. ReadAll passes that whole
// size to Read. ReadScreen uses the registered reader when there is one, otherwise Read with this
// renderer, which is held here without being owned.
SDL_Renderer* g_screenRenderer = nullptr;

bool OutputSize(SDL_Renderer* renderer, int& w, int& h)
{
    if (!renderer) return false;
    if (SDL_Texture* target = SDL_GetRenderTarget(renderer)) {
        return SDL_QueryTexture(target, nullptr, nullptr, &w, &h) == 0;
    }
    return SDL_GetRendererOutputSize(renderer, &w, &h) == 0;
}
} // namespace

RgbaImage ScreenCapture::Read(SDL_Renderer* renderer, Rect area)
{
    int outW = 0, outH = 0;
    if (!OutputSize(renderer, outW, outH)) {
        Log::Error("Capture: no readable renderer");
        return {};
    }
    // The comparisons are negated so that a NaN size fails too; the upper bound keeps the casts to
    // int in range.
    if (!(area.width >= 1.0f) || !(area.height >= 1.0f) || !std::isfinite(area.x) || !std::isfinite(area.y)
        || area.width > 1e6f || area.height > 1e6f) {
        Log::Error(
            "Capture: empty or invalid area " + std::to_string(area.width) + " x " + std::to_string(area.height));
        return {};
    }
    const int w = static_cast<int>(area.width);
    const int h = static_cast<int>(area.height);
    const int left = static_cast<int>(std::floor(area.x));
    const int bottom = static_cast<int>(std::floor(area.y));
    // With a 1920-row frame, an area at y 100 and 50 high gives top 1770, so rows 1770 to 1819 are
    // read.
    const int top = outH - (bottom + h); // in SDL rows
    RgbaImage image(w, h);

    // The part of the area that lies on the frame.
    const int x0 = std::max(left, 0), x1 = std::min(left + w, outW);
    const int y0 = std::max(top, 0), y1 = std::min(top + h, outH);
    if (x0 >= x1 || y0 >= y1) return image;

    SDL_Rect src { x0, y0, x1 - x0, y1 - y0 };
    // Clipped edges shift the start of the copy: with left at -10, x0 is 0 and writing begins 40
    // bytes into the row. The pitch stays that of the full image, so the clipped columns are
    // skipped on every row.
    std::uint8_t* dst = image.Row(y0 - top) + (x0 - left) * 4;
    if (SDL_RenderReadPixels(renderer, &src, SDL_PIXELFORMAT_RGBA32, dst, image.Pitch()) != 0) {
        Log::Error(std::string("Capture: cannot read the frame: ") + SDL_GetError());
        return {};
    }
    return image;
}

RgbaImage ScreenCapture::ReadAll(SDL_Renderer* renderer)
{
    int outW = 0, outH = 0;
    if (!OutputSize(renderer, outW, outH)) {
        Log::Error("Capture: no readable renderer");
        return {};
    }
    return Read(renderer, { 0, 0, static_cast<float>(outW), static_cast<float>(outH) });
}

void ScreenCapture::SetScreenRenderer(SDL_Renderer* renderer) { g_screenRenderer = renderer; }
SDL_Renderer* ScreenCapture::ScreenRenderer() { return g_screenRenderer; }
namespace {
std::function<RgbaImage(Rect)>& ScreenReader()
{
    static std::function<RgbaImage(Rect)> reader;
    return reader;
}
} // namespace

void ScreenCapture::SetScreenReader(std::function<RgbaImage(Rect)> reader) { ScreenReader() = std::move(reader); }

RgbaImage ScreenCapture::ReadScreen(Rect area)
{
    return ScreenReader() ? ScreenReader()(area) : Read(g_screenRenderer, area);
}

} // namespace quill
