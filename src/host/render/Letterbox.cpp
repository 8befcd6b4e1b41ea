// Letterbox arithmetic: one uniform scale, the spare width or height split evenly.
#include "host/render/Letterbox.h"

#include <algorithm>
#include <cmath>

namespace quill {

// Sizes below 1 are raised to 1, so none of the divisions here meets a zero. The tighter axis sets
// the scale: a 1080x1920 screen in an 800x960 window gets min(0.74, 0.5) = 0.5, hence a 540x960
// viewport at x 130, y 0.
Letterbox::Letterbox(int screenWidth, int screenHeight, int windowWidth, int windowHeight)
    : _screenWidth(std::max(screenWidth, 1))
    , _screenHeight(std::max(screenHeight, 1))
{
    const float ww = static_cast<float>(std::max(windowWidth, 1));
    const float wh = static_cast<float>(std::max(windowHeight, 1));
    _scale = std::min(ww / _screenWidth, wh / _screenHeight);
    const float vw = std::round(_screenWidth * _scale);
    const float vh = std::round(_screenHeight * _scale);
    // Flooring keeps the corner on a whole pixel; an odd spare pixel goes to the right or bottom
    // bar.
    _viewport = { std::floor((ww - vw) * 0.5f), std::floor((wh - vh) * 0.5f), vw, vh };
}

Vec2 Letterbox::WindowToScreen(Vec2 window) const
{
    const float sx = (window.x - _viewport.x) * _screenWidth / _viewport.width;
    // Divides by the rounded viewport size, not by _scale, so the viewport's edges land exactly on
    // the screen's edges.
    const float syDown = (window.y - _viewport.y) * _screenHeight / _viewport.height;
    return { sx, _screenHeight - syDown };
}

Vec2 Letterbox::ScreenToWindow(Vec2 screen) const
{
    const float wx = _viewport.x + screen.x * _viewport.width / _screenWidth;
    const float wy = _viewport.y + (_screenHeight - screen.y) * _viewport.height / _screenHeight;
    return { wx, wy };
}

bool Letterbox::OnScreen(Vec2 window) const
{
    // The right and bottom edges are exclusive, so adjoining pixels are never counted twice.
    return window.x >= _viewport.x && window.x < _viewport.x + _viewport.width && window.y >= _viewport.y
        && window.y < _viewport.y + _viewport.height;
}

void Letterbox::FitWindow(
    int screenWidth, int screenHeight, int desktopWidth, int desktopHeight, int& windowWidth, int& windowHeight)
{
    // Nine tenths of the desktop at most, never larger than the screen itself.
    const float maxW = std::max(desktopWidth, 64) * 0.9f;
    const float maxH = std::max(desktopHeight, 64) * 0.9f;
    // For a 1080x1920 screen on a 1920x1080 desktop the height decides: 972 / 1920 = 0.50625,
    // giving a 547x972 window.
    const float s = std::min({ maxW / std::max(screenWidth, 1), maxH / std::max(screenHeight, 1), 1.0f });
    windowWidth = std::max(1, static_cast<int>(std::lround(screenWidth * s)));
    windowHeight = std::max(1, static_cast<int>(std::lround(screenHeight * s)));
}

} // namespace quill
