// Fitting the phone screen into windows of other shapes, and mapping the mouse back.
#include "host/render/Letterbox.h"

#include <gtest/gtest.h>

using namespace quill;

TEST(Letterbox, CentresTheScreenWithBarsOnTheSpareSides)
{
    struct Case {
        int ww, wh;
        Rect viewport;
    } cases[] = {
        { 540, 960, { 0, 0, 540, 960 } }, // same shape, half size
        { 1000, 960, { 230, 0, 540, 960 } }, // wider: bars left and right
        { 540, 1200, { 0, 120, 540, 960 } }, // taller: bars above and below
        { 1080, 1920, { 0, 0, 1080, 1920 } },
    };
    for (const Case& c : cases) {
        Letterbox box(1080, 1920, c.ww, c.wh);
        EXPECT_EQ(box.Viewport(), c.viewport) << c.ww << "x" << c.wh;
    }
}

TEST(Letterbox, MapsWindowPixelsToScreenPixelsWithYUp)
{
    Letterbox box(1080, 1920, 1000, 960); // scale 0.5, 230 pixels of bar on the left
    EXPECT_EQ(box.WindowToScreen({ 230, 960 }), (Vec2 { 0, 0 })); // bottom-left corner
    EXPECT_EQ(box.WindowToScreen({ 770, 0 }), (Vec2 { 1080, 1920 })); // top-right corner
    EXPECT_EQ(box.WindowToScreen({ 500, 480 }), (Vec2 { 540, 960 }));
    EXPECT_EQ(box.ScreenToWindow({ 540, 960 }), (Vec2 { 500, 480 }));
    EXPECT_FALSE(box.OnScreen({ 100, 480 }));
    EXPECT_TRUE(box.OnScreen({ 500, 480 }));
    EXPECT_LT(box.WindowToScreen({ 100, 480 }).x, 0); // on the bar: off the screen
}

TEST(Letterbox, FitsAPhoneShapedWindowInsideTheDesktop)
{
    int w = 0, h = 0;
    Letterbox::FitWindow(1080, 1920, 1920, 1080, w, h);
    EXPECT_EQ(h, 972);
    EXPECT_EQ(w, 547);
    Letterbox::FitWindow(1080, 1920, 4000, 4000, w, h); // never larger than the screen itself
    EXPECT_EQ(w, 1080);
    EXPECT_EQ(h, 1920);
}
