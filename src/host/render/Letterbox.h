// Maps the phone screen (a fixed pixel size, origin at the bottom left, y up) into a window of
// any size: scaled to fit, centred, with black bars on the sides left over. Mouse positions come
// back the other way.
#pragma once

#include "platform/math/Vec.h"

namespace quill {

class Letterbox {
public:
    Letterbox() = default;
    Letterbox(int screenWidth, int screenHeight, int windowWidth, int windowHeight);

    // Where the screen lands in the window, in window pixels (top-left origin, y down).
    Rect Viewport() const { return _viewport; }
    float Scale() const { return _scale; } // window pixels per screen pixel

    // Window pixel (y down) to screen pixel (y up); points on the bars map outside the screen.
    Vec2 WindowToScreen(Vec2 window) const;
    Vec2 ScreenToWindow(Vec2 screen) const;
    bool OnScreen(Vec2 window) const;

    // A window size of phone proportions that fits inside the given desktop area.
    static void FitWindow(
        int screenWidth, int screenHeight, int desktopWidth, int desktopHeight, int& windowWidth, int& windowHeight);

private:
    int _screenWidth = 1080;
    int _screenHeight = 1920;
    Rect _viewport { 0, 0, 1080, 1920 };
    float _scale = 1.0f;
};

} // namespace quill
