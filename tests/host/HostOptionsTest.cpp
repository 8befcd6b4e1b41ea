// The host's command line: every option read into its field, and one clear message for bad values.
#include "host/HostOptions.h"

#include <gtest/gtest.h>

using namespace quill;

namespace {
// Command lines are parsed in memory, and the return code, the option fields and the two output
// texts are checked. The helper puts a program name first, as in the argument list main receives,
// so the cases hold only what follows it. A result of -1 means parsing succeeded and the program
// should go on, 0 that help was printed, and 2 that a value was refused with a message in the
// error text.
int Parse(HostOptions& o, std::vector<const char*> args, std::string& out, std::string& err)
{
    args.insert(args.begin(), "quillmere");
    return o.Parse(static_cast<int>(args.size()), args.data(), out, err);
}
} // namespace

TEST(HostOptions, ReadsEveryOption)
{
    HostOptions o;
    std::string out, err;
    int rc = Parse(o,
        { "--headless", "--frames", "120", "--script", "run.script", "--lang", "ru", "--data-dir", "/tmp/d", "--assets",
            "/a", "--seed", "42", "--screen", "720x1280", "--dpi", "320", "--safe-area", "0,80,720,1150",
            "--fps-overlay", "--dump-scene", "3" },
        out, err);
    // Fatal on failure, and prints the parser's own message, since the fields mean little after a
    // refused line.
    ASSERT_EQ(rc, -1) << err;
    EXPECT_TRUE(o.headless);
    EXPECT_EQ(o.frames, 120);
    EXPECT_EQ(o.script, "run.script");
    EXPECT_EQ(o.language, SystemLanguage::Russian);
    EXPECT_EQ(o.dataDir, "/tmp/d");
    EXPECT_EQ(o.assets, "/a");
    EXPECT_EQ(o.seed, 42u);
    EXPECT_EQ(o.screenWidth, 720);
    EXPECT_EQ(o.screenHeight, 1280);
    EXPECT_FLOAT_EQ(o.dpi, 320);
    // The safe area is optional, so it is checked before being dereferenced below.
    ASSERT_TRUE(o.safeArea);
    EXPECT_EQ(*o.safeArea, (Rect { 0, 80, 720, 1150 }));
    EXPECT_TRUE(o.fpsOverlay);
    EXPECT_EQ(o.dumpScene, 3);

    HostOptions defaults;
    ASSERT_EQ(Parse(defaults, {}, out, err), -1);
    // An absent seed stays empty rather than 0, so it can be told from a seed of 0 that was asked
    // for.
    EXPECT_FALSE(defaults.seed);
    EXPECT_EQ(defaults.screenWidth, 1080);
    EXPECT_EQ(defaults.dumpScene, -1);
}

TEST(HostOptions, RejectsBadValuesWithOneMessage)
{
    // The message is searched for inside the error text. Full sentences pin the wording, while a
    // bare option name only requires that the option is mentioned. Well-formed values can still be
    // out of range, such as the zero width in "0x1920". NaN needs care because it compares false
    // with any number, so a plain "not above 0" must be phrased to catch it.
    struct Case {
        std::vector<const char*> args;
        const char* message;
    } cases[] = {
        { { "--screen", "1080by1920" }, "--screen: expected WxH in pixels, like 1080x1920, not '1080by1920'" },
        { { "--screen", "0x1920" }, "--screen" },
        { { "--safe-area", "0,0,10" }, "--safe-area: expected x,y,w,h" },
        { { "--lang", "xx" }, "--lang: unknown language code 'xx'" },
        { { "--frames", "-3" }, "--frames: expected a whole number of 0 or more, not '-3'" },
        { { "--frames", "2.5" }, "--frames: expected a whole number of 0 or more, not '2.5'" },
        { { "--seed", "-1" }, "--seed: expected a whole number of 0 or more, not '-1'" },
        { { "--dpi", "0" }, "--dpi: expected a number above 0, not '0'" },
        { { "--dpi", "nan" }, "--dpi: expected a number above 0, not 'nan'" },
        { { "--bogus" }, "--bogus" },
    };
    for (const Case& c : cases) {
        // Fresh options and texts for each case, so that a message left by an earlier one cannot
        // satisfy the search.
        HostOptions o;
        std::string out, err;
        EXPECT_EQ(Parse(o, c.args, out, err), 2) << c.message;
        EXPECT_NE(err.find(c.message), std::string::npos) << err;
    }
    HostOptions o;
    std::string out, err;
    // Help goes to the normal output, not to the error text.
    EXPECT_EQ(Parse(o, { "--help" }, out, err), 0);
    EXPECT_NE(out.find("--script"), std::string::npos);
}

TEST(HostOptions, HandsToolArgumentsOverWhole)
{
    // The first word that names a tool ends the host's own options. In the first case --data-dir
    // is taken by the host and is missing from the rest, while "--text" after "prefs" is passed on
    // unread. In the second, "--lang ru" belongs to the tool although the host has an option of
    // the same name.
    struct Case {
        std::vector<const char*> args;
        const char* tool;
        std::vector<std::string> rest;
    } cases[] = {
        { { "--data-dir", "/tmp/q", "prefs", "set", "--text", "k", "3" }, "prefs", { "set", "--text", "k", "3" } },
        { { "dict", "Localization.xml", "--lang", "ru", "header_text" }, "dict",
            { "Localization.xml", "--lang", "ru", "header_text" } },
        { { "policy", "page.html" }, "policy", { "page.html" } },
    };
    for (const Case& c : cases) {
        HostOptions o;
        std::string out, err;
        // Parsing only records the tool and its arguments; -1 leaves running it to the caller.
        ASSERT_EQ(Parse(o, c.args, out, err), -1) << err;
        EXPECT_EQ(o.subcommand, c.tool);
        EXPECT_EQ(o.subcommandArgs, c.rest);
    }
}
