// Every screen on every shape of screen a person brings: the walk of tests/data/host/every_screen.script
// (every screen and popup, then the phone turned and back) run on small phones, tablets, a
// foldable, a phone with a notch and screens on their side, in English and in Russian.
#include "host/desktop/DesktopServices.h"
#include "host/shell/HostApp.h"
#include "host/shell/HostOptions.h"
#include "localization/DLanguage.h"
#include "platform/device/Device.h"
#include "platform/log/Log.h"
#include "platform/scene/Engine.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/Button.h"
#include "support/TempFolder.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

using namespace quill;

#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define QUILL_UNDER_TSAN 1
#endif
#endif
#ifndef QUILL_UNDER_TSAN
#define QUILL_UNDER_TSAN 0
#endif

namespace {

struct Shape {
    const char* name;
    int width, height;
    float dpi;
    bool russianToo = false; // the longer Russian words on the shapes where room is shortest
    std::optional<Rect> safeArea {};
};

// Pixels and densities of real devices: a browser's CSS pixel is one density-independent unit.
const Shape Shapes[] = {
    { "phone", 1080, 1920, 420, true },
    { "small phone", 640, 1136, 320 }, // 320 x 568 at twice the pixels
    { "small phone, desktop density", 320, 568, 420, true }, // --screen 320x568 alone: a big banner on it
    { "tablet", 768, 1024, 160, true },
    { "large tablet", 820, 1180, 160 },
    { "foldable", 673, 841, 160 },
    { "tall phone with a notch", 1080, 2400, 420, false, Rect { 0, 0, 1080, 2260 } },
    { "wide screen", 1920, 1080, 420 },
    { "phone on its side", 1136, 640, 320, true },
    { "tablet on its side", 1180, 820, 160 },
};

std::string Walk()
{
    std::ifstream in(std::string(QUILL_TEST_DATA) + "/host/every_screen.script");
    std::stringstream text;
    text << in.rdbuf();
    std::string script = text.str();
    // The microphone hears one of the app's own recorded phrases.
    const std::string voice = "mic voice.wav";
    const size_t at = script.find(voice);
    if (at != std::string::npos) script.replace(at, voice.size(), "mic " QUILL_TEST_DATA "/audio/voice.wav");
    return script;
}

TEST(ScreenShapes, EveryButtonAndLabelOfEveryScreenIsOnTheScreenAndClearOfTheBanner)
{
#if defined(__SANITIZE_THREAD__) || QUILL_UNDER_TSAN
    // Layout, not threads: the drawing threads are checked by the renderer's own tests, and
    // fourteen walks through every screen take minutes under ThreadSanitizer.
    GTEST_SKIP() << "the shape walk runs in the plain and the address-sanitizer builds";
#endif
    const std::string walk = Walk();
    ASSERT_NE(walk.find("expect on-screen"), std::string::npos);
    for (const Shape& shape : Shapes) {
        for (const char* lang : { "en", "ru" }) {
            if (std::string(lang) == "ru" && !shape.russianToo) continue;
            SCOPED_TRACE(std::string(shape.name) + ", " + lang);
            quilltest::TempFolder temp("quill-shapes");
            const std::filesystem::path script = temp / "walk.script";
            std::ofstream(script) << walk;
            HostOptions options;
            options.headless = true;
            options.dataDir = (temp / "data").string();
            options.script = script.string();
            options.seed = 1;
            options.screenWidth = shape.width;
            options.screenHeight = shape.height;
            options.dpi = shape.dpi;
            options.safeArea = shape.safeArea;
            options.lang = lang;
            options.language = Device::LanguageFromLocale(lang);
            options.permission = "grant";
            options.ads = "interstitial=nofill rewarded=watch";
            LogCapture log;
            int code = 0;
            {
                HostApp app { DesktopServices() };
                code = app.Run(options);
            }
            std::string why = "no line of the script's";
            for (const std::string& line : log.Errors())
                if (line.find("walk.script:") != std::string::npos) why = line;
            EXPECT_EQ(code, 0) << why;
            Device::Reset();
            DTools::DLanguage::Reset();
        }
    }
}

// The policy popup, the first thing a person sees, is drawn at the scale of the screens that
// follow it: on a screen on its side it was once more than half as big again as the menu.
TEST(ScreenShapes, ThePolicyPopupHasTheScaleOfTheScreensAfterIt)
{
    for (const Shape& shape : Shapes) {
        SCOPED_TRACE(shape.name);
        quilltest::TempFolder temp("quill-shapes");
        HostOptions options;
        options.headless = true;
        options.dataDir = (temp / "data").string();
        options.screenWidth = shape.width;
        options.screenHeight = shape.height;
        options.dpi = shape.dpi;
        options.safeArea = shape.safeArea;
        options.ads = "interstitial=nofill";
        HostApp app { DesktopServices() };
        ASSERT_TRUE(app.Start(options));
        auto scaleOf = [&](const char* path) {
            SceneObject* o = app.GetEngine().Find(path);
            return o ? o->LocalScale().x : -1.0f;
        };
        for (int i = 0; i < 10; ++i)
            app.StepFrame(1 / 60.0f);
        const float policy = scaleOf("Canvas/PolicyPopup");
        SceneObject* ok = app.GetEngine().FindIncludingInactive("Canvas/PolicyPopup/PolicyWindowPortrait/PolicyOk");
        ASSERT_NE(ok, nullptr);
        ok->GetComponent<Button>()->onClick.OnNext();
        for (int i = 0; i < 30 && scaleOf("Screens/MenuScreen") < 0; ++i)
            app.StepFrame(1 / 60.0f);
        app.StepFrame(1 / 60.0f);
        const float menu = scaleOf("Screens/MenuScreen");
        ASSERT_GT(policy, 0);
        ASSERT_GT(menu, 0);
        // The menu leaves room for the banner (a fifth of a small screen at a desktop density), the
        // popup needs none: a little larger at most.
        EXPECT_GE(policy, menu * 0.999f);
        EXPECT_LE(policy, menu * 1.25f) << policy / menu;
        app.Stop();
        Device::Reset();
        DTools::DLanguage::Reset();
    }
}

} // namespace
