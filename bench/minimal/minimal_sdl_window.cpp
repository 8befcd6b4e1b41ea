// The minimal SDL2 window program the window's memory is measured against: a window of the
// host's size with its own surface (no renderer), one filled frame presented each 1/60 s for a second.
#include <SDL.h>

int main()
{
    // The window's own surface, not one SDL backs with an OpenGL renderer of its choosing.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) return 1;
    SDL_Window* window = SDL_CreateWindow("minimal", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 450, 800, 0);
    SDL_Surface* surface = window ? SDL_GetWindowSurface(window) : nullptr;
    if (!surface) return 1;
    for (int frame = 0; frame < 60; ++frame) {
        SDL_Event e;
        while (SDL_PollEvent(&e)) { }
        SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 40, 30, 77 + frame));
        SDL_UpdateWindowSurface(window);
        SDL_Delay(16);
    }
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
