// The screens command: a state rendered to its file in the language asked for, the report of
// what could not be rendered, and usage errors.
#include "host/shell/ScreensCommand.h"

#include "host/shell/HostOptions.h"
#include "platform/capture/PngCodec.h"
#include "platform/device/Device.h"
#include "support/TempFolder.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sstream>
#include <unistd.h>

using namespace quill;
namespace fs = std::filesystem;

// Runs the command in-process with argument lists and string streams, so the exit code, the
// printed text and the PNG files can be checked together, first for a good run and then for
// refused ones.
TEST(ScreensCommand, RendersTheAskedStatesPerLanguageAndReportsUsageErrors)
{
    quilltest::TempFolder temp("quill-screens");
    const fs::path dir = temp / "out"; // made by the command
    HostOptions globals;
    std::ostringstream out, err;
    // A repeated --lang adds a language: one state times two languages gives two files, hence "2
    // rendered" below.
    const int code = ScreensCommand::Run(
        { "--out", dir.string(), "--lang", "en", "--lang", "ru", "--only", "policy" }, globals, out, err);
    EXPECT_EQ(code, 0) << err.str();
    for (const char* name : { "policy-en.png", "policy-ru.png" }) {
        PngDecodeResult png = PngCodec::DecodeFile(dir / name);
        // Stops here on a failed decode, before the size of an unread image is compared.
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
        // Fresh streams for each case, so an earlier case's message cannot satisfy this search.
        std::ostringstream o, e;
        EXPECT_EQ(ScreensCommand::Run(c.args, globals, o, e), 2) << c.says;
        EXPECT_NE(e.str().find(c.says), std::string::npos) << e.str();
    }
    // Device state is static and would otherwise carry over into later tests.
    Device::Reset();
}
