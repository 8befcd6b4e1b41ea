// The screens command: a state rendered to its file in the language asked for, the report of
// what could not be rendered, and usage errors.
#include "host/shell/ScreensCommand.h"

#include "host/desktop/DesktopServices.h"
#include "host/shell/HostOptions.h"
#include "localization/DLanguage.h"
#include "platform/capture/PngCodec.h"
#include "platform/device/Device.h"
#include "support/TempFolder.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sstream>
#include <unistd.h>

using namespace quill;
namespace fs = std::filesystem;

TEST(ScreensCommand, RendersTheAskedStatesPerLanguageAndReportsUsageErrors)
{
    quilltest::TempFolder temp("quill-screens");
    const fs::path dir = temp / "out"; // made by the command
    HostOptions globals;
    std::ostringstream out, err;
    const int code = ScreensCommand::Run({ "--out", dir.string(), "--lang", "en", "--lang", "ru", "--only", "policy" },
        globals, DesktopServices(), out, err);
    EXPECT_EQ(code, 0) << err.str();
    for (const char* name : { "policy-en.png", "policy-ru.png" }) {
        PngDecodeResult png = PngCodec::DecodeFile(dir / name);
        ASSERT_TRUE(png.ok) << name << ": " << png.error;
        EXPECT_EQ(png.image.Width(), 1080);
        EXPECT_EQ(png.image.Height(), 1920);
    }
    EXPECT_NE(out.str().find("2 rendered, 0 not rendered"), std::string::npos) << out.str();

    struct Case {
        std::vector<std::string> args;
        const char* says;
    } usage[] = {
        { { "--lang", "en" }, "--out DIR is required" },
        { { "--out", dir.string(), "--only", "nowhere" }, "no state 'nowhere'" },
        { { "--out", dir.string(), "extra" }, "unexpected 'extra'" },
    };
    for (const Case& c : usage) {
        std::ostringstream o, e;
        EXPECT_EQ(ScreensCommand::Run(c.args, globals, DesktopServices(), o, e), 2) << c.says;
        EXPECT_NE(e.str().find(c.says), std::string::npos) << e.str();
    }
    Device::Reset();
    DTools::DLanguage::Reset();
}

// The share sheet's shot shows the screenshot in its place: the picture decodes between frames, so
// a shot taken in the frame the sheet opened showed an empty white box.
TEST(ScreensCommand, TheShareSheetShowsItsPicture)
{
    quilltest::TempFolder temp("quill-screens");
    const fs::path dir = temp / "out";
    HostOptions globals;
    std::ostringstream out, err;
    ASSERT_EQ(ScreensCommand::Run({ "--out", dir.string(), "--lang", "en", "--only", "share-sheet" }, globals,
                  DesktopServices(), out, err),
        0)
        << err.str();
    PngDecodeResult png = PngCodec::DecodeFile(dir / "share-sheet-en.png");
    ASSERT_TRUE(png.ok) << png.error;
    // The picture's place on the sheet of a 1080x1920 screen, inside its lavender mat.
    int white = 0, all = 0;
    for (int y = 1320; y < 1640; y += 4) {
        for (int x = 150; x < 330; x += 4) {
            const Rgba8 p = png.image.Pixel(x, y);
            white += p.r > 245 && p.g > 245 && p.b > 245;
            ++all;
        }
    }
    EXPECT_LT(white, all / 2) << white << " of " << all << " pixels are white";
    Device::Reset();
    DTools::DLanguage::Reset();
}

// The output folder goes into the generated script quoted: a backslash or a quote in it puts the
// picture exactly there, and a line feed (which could add commands) is refused before any run.
TEST(ScreensCommand, TheOutputFolderIsNeverReadAsScriptText)
{
    quilltest::TempFolder temp("quill-screens-quote");
    HostOptions globals;
    const fs::path odd = temp / "a\\b \"c\" #d";
    std::ostringstream out, err;
    EXPECT_EQ(ScreensCommand::Run(
                  { "--out", odd.string(), "--lang", "en", "--only", "policy" }, globals, DesktopServices(), out, err),
        0)
        << err.str();
    EXPECT_TRUE(fs::is_regular_file(odd / "policy-en.png")) << out.str();

    const fs::path injecting = temp / "x\"\nscreenshot INJECTED.png\n#";
    std::ostringstream o, e;
    EXPECT_EQ(
        ScreensCommand::Run({ "--out", injecting.string(), "--only", "policy" }, globals, DesktopServices(), o, e), 2);
    EXPECT_NE(e.str().find("holds a line feed"), std::string::npos) << e.str();
    EXPECT_FALSE(fs::exists("INJECTED.png"));
    EXPECT_FALSE(fs::exists(temp / "INJECTED.png"));

    std::ostringstream o2, e2;
    EXPECT_EQ(ScreensCommand::Run({ "--out", odd.string(), "--lang", "xx" }, globals, DesktopServices(), o2, e2), 2);
    EXPECT_NE(e2.str().find("unknown language code \"xx\""), std::string::npos) << e2.str();
    Device::Reset();
    DTools::DLanguage::Reset();
}
