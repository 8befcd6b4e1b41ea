// The left mouse button going down or up, and the mouse moving, at points of a window in window
// points, put on SDL's own event queue as the desktop would report them.
#pragma once

#include "platform/math/Vec.h"

#include <SDL.h>

namespace quilltest {

inline void PushLeftButton(SDL_Window* window, Uint32 type, quill::Vec2 point)
{
    SDL_Event e {};
    e.type = type;
    e.button.windowID = SDL_GetWindowID(window);
    e.button.button = SDL_BUTTON_LEFT;
    e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.button.clicks = 1;
    e.button.x = static_cast<int>(point.x);
    e.button.y = static_cast<int>(point.y);
    SDL_PushEvent(&e);
}

inline void PushMotion(SDL_Window* window, quill::Vec2 point, bool leftHeld)
{
    SDL_Event e {};
    e.type = SDL_MOUSEMOTION;
    e.motion.windowID = SDL_GetWindowID(window);
    e.motion.state = leftHeld ? SDL_BUTTON_LMASK : 0;
    e.motion.x = static_cast<int>(point.x);
    e.motion.y = static_cast<int>(point.y);
    SDL_PushEvent(&e);
}

} // namespace quilltest
