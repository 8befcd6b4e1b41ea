// Whether the window starts a GPU renderer: only where one could draw on a GPU.
#include "host/render/Display.h"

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
