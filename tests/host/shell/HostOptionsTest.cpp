// The host's command line: every option read into its field, and one clear message for bad values.
#include "host/shell/HostOptions.h"

#include "host/desktop/DesktopCommands.h"
#include "platform/device/Device.h"

#include <gtest/gtest.h>

using namespace quill;

namespace {
// Checks how a command line turns into HostOptions and which answer goes back. Parse returns -1
// when the host or a sub-command should go on, 0 when help was asked for and put into out, and 2
// when a word was refused with a message in err. This helper puts the program's name in front, as
// main receives it, and passes the desktop's table of sub-commands; the last test calls the member
// directly to go without the table. The table-driven tests use fresh options for each case, so
// nothing carries over from the one before.
int Parse(HostOptions& o, std::vector<const char*> args, std::string& out, std::string& err)
{
    args.insert(args.begin(), "quillmere");
    return o.Parse(static_cast<int>(args.size()), args.data(), out, err, DesktopCommands());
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
    // Fatal, because the next line dereferences the optional.
    ASSERT_TRUE(o.safeArea);
    EXPECT_EQ(*o.safeArea, (Rect { 0, 80, 720, 1150 }));
    EXPECT_TRUE(o.fpsOverlay);
    EXPECT_EQ(o.dumpScene, 3);

    // With no arguments the defaults stay. The seed is an optional, so "no seed given" stays apart
    // from a seed of 0.
    HostOptions defaults;
    ASSERT_EQ(Parse(defaults, {}, out, err), -1);
    EXPECT_FALSE(defaults.seed);
    EXPECT_EQ(defaults.screenWidth, 1080);
    EXPECT_EQ(defaults.dumpScene, -1);

    HostOptions recording; // --record is for a window, so it goes without --headless
    ASSERT_EQ(Parse(recording, { "--record", "play.script", "--seed", "3" }, out, err), -1) << err;
    EXPECT_EQ(recording.record, "play.script");
}

TEST(HostOptions, RejectsBadValuesWithOneMessage)
{
    // The message is searched for inside err, so a row may hold the whole sentence or just the
    // option's name where the wording does not matter.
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
        // What was typed comes back with its control characters escaped, never as they are.
        { { "--lang", "x\x1b[2Jy" }, "--lang: unknown language code 'x\\x1b[2Jy'" },
        { { "--screen", "1\r2" }, "not '1\\r2'" },
        { { "--bogus\x1b]0;t\a" }, "--bogus\\x1b]0;t\\x07" },
        { { "--record", "p.script", "--headless" }, "--record: records a person's play in the window" },
        { { "--record", "p.script", "--script", "s.script" }, "it does not go with --script, --headless or --frames" },
    };
    for (const Case& c : cases) {
        HostOptions o;
        std::string out, err;
        EXPECT_EQ(Parse(o, c.args, out, err), 2) << c.message;
        EXPECT_NE(err.find(c.message), std::string::npos) << err;
        // A terminal would act on these characters if they came back raw. They are the ones the
        // rows above put into their arguments.
        EXPECT_EQ(err.find_first_of("\x1b\r\a"), std::string::npos) << err;
    }
    HostOptions o;
    std::string out, err;
    // Help is an answer and not an error: the code is 0 and the text goes to out.
    EXPECT_EQ(Parse(o, { "--help" }, out, err), 0);
    EXPECT_NE(out.find("--script"), std::string::npos);
}

TEST(HostOptions, TakesGlobalOptionsOnEitherSideOfASubCommand)
{
    // rest is what remains for the sub-command, in order, once the host's own options and their
    // values are taken out: "prefs --data-dir /tmp/q list" leaves only "list". lang is kept as
    // typed, so "JP" stays "JP". With screens the position decides: --lang before the name is the
    // host's, and --lang after it stays with the command, while --data-dir is still the host's on
    // either side.
    struct Case {
        std::vector<const char*> args;
        const char* tool;
        std::vector<std::string> rest;
        const char* dataDir;
        const char* lang;
    } cases[] = {
        { { "--data-dir", "/tmp/q", "prefs", "set", "--text", "k", "3" }, "prefs", { "set", "--text", "k", "3" },
            "/tmp/q", "" },
        { { "prefs", "--data-dir", "/tmp/q", "list" }, "prefs", { "list" }, "/tmp/q", "" },
        { { "prefs", "list", "--data-dir=/tmp/q" }, "prefs", { "list" }, "/tmp/q", "" },
        // After "--" everything is the tool's, options or not.
        { { "prefs", "set", "--", "k", "--data-dir" }, "prefs", { "set", "--", "k", "--data-dir" }, "", "" },
        { { "dict", "Localization.xml", "--lang", "ja", "header_text" }, "dict", { "Localization.xml", "header_text" },
            "", "ja" },
        { { "--lang", "JP", "dict", "Localization.xml" }, "dict", { "Localization.xml" }, "", "JP" },
        { { "policy", "page.html", "--assets", "/a" }, "policy", { "page.html" }, "", "" },
        // The screens command takes several languages of its own, as its help shows.
        { { "screens", "--out", "/tmp/s", "--lang", "de", "--lang", "ja" }, "screens",
            { "--out", "/tmp/s", "--lang", "de", "--lang", "ja" }, "", "" },
        { { "--lang", "ru", "screens", "--lang=ja", "--data-dir", "/tmp/q" }, "screens", { "--lang=ja" }, "/tmp/q",
            "ru" },
    };
    for (const Case& c : cases) {
        HostOptions o;
        std::string out, err;
        // Fatal, since the fields of a refused line would say nothing about how it was split.
        ASSERT_EQ(Parse(o, c.args, out, err), -1) << err;
        EXPECT_EQ(o.subcommand, c.tool);
        EXPECT_EQ(o.subcommandArgs, c.rest);
        EXPECT_EQ(o.dataDir, c.dataDir);
        EXPECT_EQ(o.lang, c.lang);
    }
    HostOptions o;
    std::string out, err;
    // A value is checked just as strictly after the sub-command as before it.
    EXPECT_EQ(Parse(o, { "prefs", "list", "--lang", "xx" }, out, err), 2);
    EXPECT_NE(err.find("--lang: unknown language code 'xx'"), std::string::npos) << err;
}

TEST(HostOptions, LanguagesAreDeviceCodesOrDictionaryColumns)
{
    // Both kinds of code lead to the same language, and case does not matter for the dictionary's:
    // "ja", "JP" and "jp" are all Japanese. An unknown or empty code gives no value, not a default
    // language, so the caller can tell it was not understood.
    struct Case {
        const char* code;
        std::optional<SystemLanguage> language;
    } cases[] = {
        { "ja", SystemLanguage::Japanese },
        { "JP", SystemLanguage::Japanese },
        { "jp", SystemLanguage::Japanese },
        { "zh-CN", SystemLanguage::ChineseSimplified },
        { "CN", SystemLanguage::ChineseSimplified },
        { "zh-TW", SystemLanguage::ChineseTraditional },
        { "ko", SystemLanguage::Korean },
        { "RU", SystemLanguage::Russian },
        { "xx", std::nullopt },
        { "", std::nullopt },
    };
    for (const Case& c : cases)
        EXPECT_EQ(HostOptions::ParseLanguage(c.code), c.language) << c.code;
}

TEST(HostOptions, HelpSaysDefaultsRangesAndEachSubCommandsCommands)
{
    HostOptions o;
    std::string out, err;
    ASSERT_EQ(Parse(o, { "--help" }, out, err), 0);
    // The two defaults are built from the same sources the program uses, so the test holds
    // whatever the build's asset folder and the user's data folder are.
    for (const std::string& wanted : std::vector<std::string> { std::string("(default ") + QUILL_SOURCE_ASSETS + ")",
             "(default " + Device::DataFolder().string() + ")", "each side 16 to 16384", "--help\" lists" })
        EXPECT_NE(out.find(wanted), std::string::npos) << wanted << "\n" << out;

    // Help is answered wherever it stands: after the sub-command, after a global option before it,
    // or after an argument such as x.xml. Only fragments are compared, so the text around them may
    // change freely.
    struct Case {
        std::vector<const char*> args;
        std::vector<const char*> wanted;
    } cases[] = {
        { { "prefs", "--help" },
            { "list ", "get KEY", "set [--text] KEY VALUE", "delete --all", "Examples:", "quillmere prefs get " } },
        { { "--data-dir", "/d", "prefs", "-h" }, { "Usage: quillmere prefs" } },
        { { "policy", "--help" }, { "Usage: quillmere policy FILE", "PolicyTextCache.json", "Examples:" } },
        { { "dict", "x.xml", "--help" }, { "--lang CODE", "zh-CN", "JP", "Examples:" } },
    };
    for (const Case& c : cases) {
        HostOptions tool;
        std::string toolOut, toolErr;
        ASSERT_EQ(Parse(tool, c.args, toolOut, toolErr), 0) << toolErr;
        for (const char* wanted : c.wanted)
            EXPECT_NE(toolOut.find(wanted), std::string::npos) << wanted << "\n" << toolOut;
    }
}

// Walks the table itself, so a command added to it is covered here without a new case.
TEST(HostOptions, EverySubCommandOfTheTableIsListedAndAnswersItsOwnHelp)
{
    HostOptions o;
    std::string out, err;
    ASSERT_EQ(Parse(o, { "--help" }, out, err), 0);
    ASSERT_FALSE(DesktopCommands().empty());
    for (const HostCommand& command : DesktopCommands()) {
        EXPECT_NE(out.find(command.summary), std::string::npos) << command.name << "\n" << out;
        // Compares addresses: Find has to return the table's own entry and not a copy, and
        // DesktopCommands has to give the same table on each call.
        EXPECT_EQ(HostCommand::Find(DesktopCommands(), command.name), &command);
        for (const char* help : { "--help", "-h" }) {
            HostOptions tool;
            std::string toolOut, toolErr;
            EXPECT_EQ(Parse(tool, { "--data-dir", "/d", command.name, help }, toolOut, toolErr), 0) << toolErr;
            // The whole text must match, so nothing of the main help may be mixed in.
            EXPECT_EQ(toolOut, command.help()) << command.name;
        }
        // With an ordinary word in place of --help the line is accepted, and the options remember
        // which entry is to run.
        HostOptions run;
        ASSERT_EQ(Parse(run, { command.name, "x" }, out, err), -1) << err;
        EXPECT_EQ(run.command, &command);
    }
    // A name outside the table is no sub-command: refused as any other stray word.
    EXPECT_EQ(HostCommand::Find(DesktopCommands(), "bogus"), nullptr);
    EXPECT_EQ(HostCommand::Find(DesktopCommands(), ""), nullptr);
    HostOptions unknown;
    // out still holds the main help from the start of this test, which would satisfy the check
    // below by itself.
    out.clear();
    EXPECT_EQ(Parse(unknown, { "bogus", "--help" }, out, err), 0); // the main help, not a sub-command's
    EXPECT_NE(out.find("--headless"), std::string::npos);
    // Cleared for the same reason: the name has to come from this call's message.
    err.clear();
    EXPECT_EQ(Parse(unknown, { "bogus", "list" }, out, err), 2);
    EXPECT_NE(err.find("bogus"), std::string::npos) << err;
    EXPECT_TRUE(unknown.subcommand.empty());
    EXPECT_EQ(unknown.command, nullptr);

    // A host without sub-commands (the web page) refuses their names as any other word.
    HostOptions page;
    // The array already begins with the program's name, as the helper is not used here.
    const char* args[] = { "quillmere", "prefs", "list" };
    // Leaving out the last argument means no table of sub-commands, so "prefs" is just a stray
    // word and gets the code 2.
    EXPECT_EQ(page.Parse(3, args, out, err), 2);
    EXPECT_EQ(page.command, nullptr);
}
