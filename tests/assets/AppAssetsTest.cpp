// The app's pictures and sounds as the screens use them: every agreed name exists and decodes
// through the engine's own loaders, each stretching picture is flat where nine-slicing stretches
// it, and every clip is mono, short, below -1 dBFS and starts and ends quietly.
#include "platform/audio/AudioClip.h"
#include "platform/resources/Resources.h"
#include "platform/ui/Texture.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace quill;

namespace {

// The board's icon categories and their item counts (the phrase category, 3, has no icons).
struct BoardCategory {
    // The index becomes the middle number of a file name and items the number of files: { 2, 9 }
    // stands for item_2_0 to item_2_8, and for board_2_0 to board_2_8 among the clips.
    int index, items;
};
constexpr BoardCategory boardCategories[] = { { 0, 6 }, { 1, 6 }, { 2, 9 }, { 4, 6 } };

// Returns bare names, to which the caller adds the folder. Single pictures are listed outright and
// numbered families are generated, so a new item in a category only needs a new count in the table
// above.
std::vector<std::string> PictureNames()
{
    std::vector<std::string> names = { "bg_menu", "bg_choose", "bg_play", "bg_policy", "btn_primary",
        "btn_primary_pressed", "btn_secondary", "btn_secondary_pressed", "btn_round", "btn_round_pressed", "phrase_btn",
        "phrase_btn_pressed", "item_btn", "item_btn_pressed", "icon_play", "icon_sound_on", "icon_sound_off",
        "icon_vibro_on", "icon_vibro_off", "icon_more_games", "icon_policy", "icon_back", "icon_share", "icon_save",
        "icon_restart", "icon_close", "mode_0", "mode_1", "mode_2", "mode_3", "lock", "tab", "tab_selected",
        "squeak_toggle_off", "squeak_toggle_on", "record_idle", "record_held", "graph_bg", "ring_0", "ring_1",
        "ring_track", "ring_spinner", "result_0", "result_1", "text_panel", "panel_popup", "panel_toast", "panel_share",
        "panel_policy_dark", "panel_policy_light", "panel_dialog", "ad_banner", "ad_interstitial", "ad_rewarded",
        "app_icon" };
    for (int t = 0; t < 5; ++t)
        names.push_back("tab_icon_" + std::to_string(t));
    for (const BoardCategory& c : boardCategories)
        for (int i = 0; i < c.items; ++i)
            names.push_back("item_" + std::to_string(c.index) + "_" + std::to_string(i));
    for (int s = 0; s < 10; ++s)
        names.push_back("squeak_" + std::to_string(s));
    for (int r = 0; r < 6; ++r) {
        names.push_back("animal_" + std::to_string(r));
        names.push_back("result_animal_" + std::to_string(r));
    }
    for (int c = 0; c < 5; ++c)
        names.push_back("confetti_" + std::to_string(c));
    return names;
}

// Names are relative to the sound folder. The icon categories share their counts with the
// pictures, while the six phrases are listed apart, once plain and once under ru/, because
// category 3 is not in that table.
std::vector<std::string> ClipNames()
{
    std::vector<std::string> names = { "click", "squeak", "squeak_fx" };
    for (const BoardCategory& c : boardCategories)
        for (int i = 0; i < c.items; ++i)
            names.push_back("board_" + std::to_string(c.index) + "_" + std::to_string(i));
    for (int i = 0; i < 6; ++i) {
        names.push_back("phrase_" + std::to_string(i));
        names.push_back("ru/phrase_" + std::to_string(i));
        names.push_back("result_" + std::to_string(i));
    }
    return names;
}

struct Rgba {
    int r, g, b, a;
};

// Expects four bytes per texel in the order red, green, blue, alpha. Rows are stepped by pitch
// because a row may be padded: with a pitch of 16, texel (1, 2) starts at byte 2 * 16 + 4 = 36.
// The coordinates are not checked, so callers must stay inside the surface.
Rgba Pixel(SDL_Surface* s, int x, int yFromTop)
{
    const auto* p = static_cast<const unsigned char*>(s->pixels) + yFromTop * s->pitch + x * 4;
    return { p[0], p[1], p[2], p[3] };
}

// Each channel is compared on its own, alpha included, and the limit counts as near: 120 and 130
// match, 120 and 131 do not.
bool Near(Rgba a, Rgba b)
{
    const int tolerance = 10; // 256-colour pictures: a dithered step is allowed
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance
        && std::abs(a.a - b.a) <= tolerance;
}

class AppAssets : public testing::Test {
protected:
    // The resource root is shared by the whole process and other tests point it elsewhere, so it
    // is set again before each test here.
    void SetUp() override { Resources::SetRoot(QUILL_SOURCE_ASSETS); }
};

} // namespace

TEST_F(AppAssets, EveryPictureOfTheScreensDecodesAndShowsSomething)
{
    for (const std::string& name : PictureNames()) {
        std::string error;
        auto texture = Texture::Load("images/app/" + name, error);
        // Stops at the first picture that fails to load, since the lines below use the texture;
        // the loader's message goes into the failure.
        ASSERT_TRUE(texture) << name << ": " << error;
        SDL_Surface* s = texture->Surface();
        ASSERT_TRUE(s) << name;
        int visible = 0;
        // Looking at every second texel in both directions is enough for a rough share and costs a
        // quarter of the reads.
        for (int y = 0; y < s->h; y += 2)
            for (int x = 0; x < s->w; x += 2)
                visible += Pixel(s, x, y).a > 16;
        // More than one sample in 40 must be visible. A 512 x 512 picture has 256 * 256 = 65536
        // samples, so it needs over 1638 of them with alpha above 16.
        EXPECT_GT(visible, (s->w / 2) * (s->h / 2) / 40) << name << " is almost empty";
    }
    auto icon = Texture::Load("icon");
    ASSERT_TRUE(icon);
    EXPECT_EQ(icon->Width(), 512);
    EXPECT_EQ(icon->Height(), 512);
}

// A nine-sliced picture stretches its middle column sideways and its middle row up and down: a
// border set too small for the drawing (a corner or a highlight reaching into the middle) shows
// as a smear on screen, and here as a middle that is not flat.
TEST_F(AppAssets, StretchingPicturesAreFlatWhereTheirBordersSayTheyStretch)
{
    struct Sliced {
        const char* name;
        // The order is left, bottom, right, top, while surface rows run downwards. For "tab" with
        // 50, 60, 50, 50 the middle rows therefore begin at 50 and end 60 before the last row.
        int left, bottom, right, top;
    };
    const Sliced sliced[] = {
        { "btn_primary", 52, 66, 52, 66 },
        { "btn_primary_pressed", 52, 66, 52, 66 },
        { "btn_secondary", 52, 66, 52, 66 },
        { "btn_secondary_pressed", 52, 66, 52, 66 },
        { "phrase_btn", 44, 56, 44, 56 },
        { "phrase_btn_pressed", 44, 56, 44, 56 },
        { "item_btn", 60, 76, 60, 76 },
        { "item_btn_pressed", 60, 76, 60, 76 },
        { "tab", 50, 60, 50, 50 },
        { "tab_selected", 50, 60, 50, 50 },
        { "panel_popup", 80, 80, 80, 80 },
        { "panel_share", 80, 80, 80, 80 },
        { "panel_policy_light", 80, 80, 80, 80 },
        { "panel_policy_dark", 80, 80, 80, 80 },
        { "panel_dialog", 52, 52, 52, 52 },
        { "panel_toast", 60, 60, 60, 60 },
        { "text_panel", 60, 70, 60, 60 },
        { "graph_bg", 56, 56, 56, 56 },
        { "slider_bar", 20, 20, 20, 20 },
        { "slider_fill", 20, 20, 20, 20 },
    };
    for (const Sliced& p : sliced) {
        auto texture = Texture::Load(std::string("images/app/") + p.name);
        ASSERT_TRUE(texture) << p.name;
        SDL_Surface* s = texture->Surface();
        const int x0 = p.left, x1 = s->w - p.right; // the middle column
        const int y0 = p.top, y1 = s->h - p.bottom; // the middle row, rows counted from the top
        // Borders that meet or overlap leave no middle; the loops below would then compare nothing
        // and report zero smears. For btn_primary the picture must be wider than 104 and higher
        // than 132 texels.
        ASSERT_LT(x0, x1) << p.name;
        ASSERT_LT(y0, y1) << p.name;
        int smears = 0;
        // Each row is compared with its own first middle texel, not with its neighbour, so a slow
        // gradient cannot pass in small steps. The top and bottom border rows are included because
        // their middle stretches sideways too.
        for (int y = 0; y < s->h; ++y)
            for (int x = x0; x < x1; ++x)
                smears += !Near(Pixel(s, x, y), Pixel(s, x0, y));
        // The same check turned by 90 degrees. The centre is covered by both passes and may count
        // twice, which does not matter as the only accepted total is zero.
        for (int x = 0; x < s->w; ++x)
            for (int y = y0; y < y1; ++y)
                smears += !Near(Pixel(s, x, y), Pixel(s, x, y0));
        EXPECT_EQ(smears, 0) << p.name << ": texels that stretching would smear";
    }
}

TEST_F(AppAssets, EveryClipIsMonoShortAtOneLoudnessBelowFullScaleAndFadedAtBothEnds)
{
    for (const std::string& name : ClipNames()) {
        std::string error;
        auto clip = AudioClip::LoadQuiet("sound/" + name, error);
        ASSERT_TRUE(clip) << name << ": " << error;
        EXPECT_EQ(clip->Channels(), 1) << name;
        EXPECT_EQ(clip->Frequency(), 22050) << name;
        EXPECT_GT(clip->Length(), 0.02f) << name;
        EXPECT_LT(clip->Length(), 3.0f) << name;
        // One float per sample is the right size for a mono clip, as expected above.
        std::vector<float> samples(static_cast<size_t>(clip->Samples()));
        ASSERT_TRUE(clip->GetData(samples, 0)) << name;
        float peak = 0;
        for (float v : samples)
            peak = std::max(peak, std::fabs(v));
        // The limit is -1 dB as an amplitude: 10^(-1/20) is about 0.8913.
        EXPECT_LT(peak, 0.8913f) << name << " peaks above -1 dBFS";
        // One loudness for all (the click quieter), as decoded: RMS -16 dBFS, give or take.
        double sum = 0;
        for (float v : samples)
            sum += double(v) * v;
        // Ten times the logarithm of the mean square equals twenty times that of the root, so no
        // square root is needed. A mean square of 0.025 gives about -16 dBFS. Pure silence gives
        // minus infinity and fails the range check.
        const double rms = 10 * std::log10(sum / double(samples.size()));
        const double target = name == "click" ? -22 : -16;
        // The accepted range is -18.5 to -13.5 dBFS, and -24.5 to -19.5 for the click.
        EXPECT_NEAR(rms, target, 2.5) << name << ": RMS " << rms << " dBFS";
        EXPECT_GT(peak, 0.1f) << name << " is nearly silent";
        // A clip that begins or ends away from zero makes the output jump, which is heard as a
        // click; both end samples must stay within one percent of full scale.
        EXPECT_LT(std::fabs(samples.front()), 0.01f) << name << " starts with a click";
        EXPECT_LT(std::fabs(samples.back()), 0.01f) << name << " ends with a click";
    }
}
