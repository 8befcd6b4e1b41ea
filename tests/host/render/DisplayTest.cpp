// The display: whether the window starts a GPU renderer (only where one could draw on a GPU), and
// how a window drawn by our rasteriser shows the screen.
#include "host/render/Display.h"

#include <SDL.h>
#include <gtest/gtest.h>

using namespace quill;

TEST(Display, StartsAGpuRendererOnlyWhereAGpuCanDraw)
{
    struct Case {
        const char* what;
        GpuProbe probe;
        bool gpu;
    };
    const Case cases[] = {
        { "a render node, Wayland", { false, false, true, false, false }, true },
        { "a render node, an X server with DRI", { false, false, true, true, true }, true },
        { "a render node, an X server without DRI (Xvfb)", { false, false, true, true, false }, false },
        { "no render node", { false, false, false, false, false }, false },
        { "no render node, X with DRI", { false, false, false, true, true }, false },
        { "LIBGL_ALWAYS_SOFTWARE", { false, true, true, true, true }, false },
        { "SDL_RENDER_DRIVER chosen, no GPU at all", { true, true, false, true, false }, true },
    };
    for (const Case& c : cases)
        EXPECT_EQ(Display::GpuMayDraw(c.probe), c.gpu) << c.what;
}

// A window the screen's own size (the page's canvas) shows each of the screen's pixels as it is:
// the present copies, with no stretch that could blur or shift them.
TEST(Display, AWindowOfTheScreensSizeShowsItsPixelsExactly)
{
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    SDL_SetHint(SDL_HINT_VIDEO_HIGHDPI_DISABLED, "1");
    {
        Display display;
        DisplayConfig config;
        config.screenWidth = 36;
        config.screenHeight = 64;
        config.videoDriver = "offscreen";
        ASSERT_TRUE(display.Open(config));
        if (display.Headless() || !display.WindowSurfaceMode())
            GTEST_SKIP() << "no window drawn by our rasteriser here";
        SDL_SetWindowSize(display.Window(), config.screenWidth, config.screenHeight);
        display.UpdateMapping();
        SDL_Surface* screen = display.Surface();
        ASSERT_NE(screen, nullptr);
        auto colour = [](int x, int y) { return SDL_Color { Uint8(x * 7), Uint8(y * 3), Uint8((x ^ y) * 11), 255 }; };
        for (int y = 0; y < screen->h; ++y)
            for (int x = 0; x < screen->w; ++x) {
                const SDL_Color c = colour(x, y);
                auto* row = static_cast<Uint32*>(screen->pixels) + y * screen->pitch / 4;
                row[x] = SDL_MapRGBA(screen->format, c.r, c.g, c.b, c.a);
            }
        display.Present();
        SDL_Surface* window = SDL_GetWindowSurface(display.Window());
        ASSERT_NE(window, nullptr);
        ASSERT_EQ(window->w, screen->w);
        ASSERT_EQ(window->h, screen->h);
        int wrong = 0;
        for (int y = 0; y < window->h; ++y)
            for (int x = 0; x < window->w; ++x) {
                Uint8 r = 0, g = 0, b = 0;
                SDL_GetRGB(static_cast<Uint32*>(window->pixels)[y * window->pitch / 4 + x], window->format, &r, &g, &b);
                const SDL_Color c = colour(x, y);
                if (r != c.r || g != c.g || b != c.b) ++wrong;
            }
        EXPECT_EQ(wrong, 0) << "of " << window->w * window->h << " pixels";
    }
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}
