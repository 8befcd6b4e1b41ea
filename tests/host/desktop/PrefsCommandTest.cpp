// The QA prefs command: how VALUE is typed, the listing, reading, deleting and usage errors.
#include "host/desktop/PrefsCommand.h"

#include "host/desktop/SqlitePrefs.h"
#include "platform/log/Log.h"
#include "platform/prefs/PrefsTestSupport.h"
#include "support/CommandOutcome.h"
#include "support/TempFolder.h"

#include <algorithm>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

using namespace quill;
using quilltest::CommandOutcome;
using quilltest::RunCommand;
namespace fs = std::filesystem;

namespace {

// Runs the command in process against a temporary folder that each test gets for itself. Calls
// within one test share nothing but the store on disk, so a value set by one call and read by the
// next has really been written and opened again.
class PrefsCommand : public testing::Test {
protected:
    CommandOutcome Prefs(std::vector<std::string> args)
    {
        return RunCommand([&](std::ostream& out, std::ostream& err) {
            // The store goes in a subfolder that the fixture does not create, so a test can tell
            // from its absence that a command never opened a store.
            return RunPrefsCommand(args, _dir.Path() / "data", out, err);
        });
    }

    quilltest::TempFolder _dir;
};

// One row of the typing table: the text given to set, the type it must be stored as, and its
// printed form.
struct ValueCase {
    std::string typed;
    std::string type;
    std::string shown; // as list and get print it
    bool note = false; // a number-like text that stayed text says so on err
};

TEST_F(PrefsCommand, SetTypesTheValueFromItsForm)
{
    // The rows sit on both sides of each boundary. 2147483647 is the largest 32-bit int, so
    // 2147483648 stays text with a note, and 1e40 does the same because a float ends near 3.4e38.
    // Words such as nan and broken forms such as 1e are plain text and bring no note.
    const std::vector<ValueCase> cases = {
        { "5", "int", "5" },
        { "-7", "int", "-7" },
        { "+12", "int", "12" },
        { "007", "int", "7" },
        { "2147483647", "int", "2147483647" },
        { "-2147483648", "int", "-2147483648" },
        { "2147483648", "text", "2147483648", true },
        { "99999999999", "text", "99999999999", true },
        { "2.5", "float", "2.5" },
        { "1e3", "float", "1000.0" },
        { "-4.0E-2", "float", "-0.04" },
        { ".5", "float", "0.5" },
        { "5.", "float", "5.0" },
        { "0.1", "float", "0.1" },
        { "1e40", "text", "1e40", true },
        { "abc", "text", "abc" },
        { "", "text", "" },
        { "nan", "text", "nan" },
        { "inf", "text", "inf" },
        { "0x1F", "text", "0x1F" },
        { " 5", "text", " 5" },
        { "1.2.3", "text", "1.2.3" },
        { "1e", "text", "1e" },
        { "-", "text", "-" },
        { "--5", "text", "--5" },
    };
    for (const ValueCase& c : cases) {
        SCOPED_TRACE("VALUE \"" + c.typed + "\"");
        // Every row reuses the key "k", so each set must replace the previous row's type as well
        // as its value; the listing is compared whole and would show a leftover.
        CommandOutcome set = Prefs({ "set", "k", c.typed });
        EXPECT_EQ(set.code, 0) << set.err;
        // Checked both ways: a noted row must write something to err, and any other row must leave
        // it empty.
        EXPECT_EQ(!set.err.empty(), c.note) << set.err;
        EXPECT_EQ(Prefs({ "list" }).out, "k\t" + c.type + "\t" + c.shown + "\n");
        CommandOutcome get = Prefs({ "get", "k" });
        EXPECT_EQ(get.out, c.shown + "\n");
        // What get prints reads back as the same type.
        if (!c.note) {
            // The printed form has to carry the type. 1e3 is shown as 1000.0, which reads back as
            // a float, whereas a bare 1000 would come back as an int.
            Prefs({ "set", "k", c.shown });
            EXPECT_EQ(Prefs({ "list" }).out, "k\t" + c.type + "\t" + c.shown + "\n");
        }
    }
}

TEST_F(PrefsCommand, TextOptionStoresNumbersAsText)
{
    EXPECT_EQ(Prefs({ "set", "--text", "version", "2" }).code, 0);
    // After "--" the word --text is an ordinary key, and -5 is still typed as an int.
    EXPECT_EQ(Prefs({ "set", "--", "--text", "-5" }).code, 0); // "--" ends the options
    EXPECT_EQ(Prefs({ "list" }).out, "--text\tint\t-5\nversion\ttext\t2\n");
}

TEST_F(PrefsCommand, ListIsSortedAndOneLinePerKey)
{
    Prefs({ "set", "sound_3_1", "1" });
    Prefs({ "set", "PrivacyPolicyAccepted", "1" });
    Prefs({ "set", "soundvolume", "0.75" });
    // The key holds a tab and the value a newline and a backslash, the characters that would
    // otherwise break the tab-separated, one-line-per-key listing.
    Prefs({ "set", "a\tb", "line one\nline two\\" });
    CommandOutcome list = Prefs({ "list" });
    EXPECT_EQ(list.code, 0);
    // The expected order is by character code, not alphabetical without case: "P" comes before
    // "a", and "sound_3_1" before "soundvolume" because "_" sorts below "v".
    EXPECT_EQ(list.out,
        "PrivacyPolicyAccepted\tint\t1\n"
        "a\\tb\ttext\tline one\\nline two\\\\\n"
        "sound_3_1\tint\t1\n"
        "soundvolume\tfloat\t0.75\n");
    // get escapes as list does: a stored value never writes control characters to the terminal.
    EXPECT_EQ(Prefs({ "get", "a\tb" }).out, "line one\\nline two\\\\\n");

    // The command wrote the app's own file.
    SqlitePrefs store(_dir.Path() / "data" / "prefs.sqlite3");
    EXPECT_EQ(store.Entries().size(), 4u);
    Prefs({ "set", "title", "\x1b]0;owned\a\x1b[2J" });
    // Escape and bell have no short form here and come out as \x1b and \x07, while the printable
    // characters around them are unchanged.
    EXPECT_EQ(Prefs({ "get", "title" }).out, "\\x1b]0;owned\\x07\\x1b[2J\n");
}

TEST_F(PrefsCommand, GetAndDeleteOfAnAbsentKeyFail)
{
    CommandOutcome get = Prefs({ "get", "item3" });
    EXPECT_EQ(get.code, 1);
    // Nothing on out tells an absent key from a stored empty text, for which get prints a bare
    // newline.
    EXPECT_EQ(get.out, "");
    EXPECT_EQ(get.err, "prefs: no key \"item3\"\n");
    CommandOutcome del = Prefs({ "delete", "item3" });
    EXPECT_EQ(del.code, 1);
    EXPECT_EQ(del.err, "prefs: no key \"item3\"\n");
}

TEST_F(PrefsCommand, DeleteRemovesOneKeyOrAll)
{
    Prefs({ "set", "a", "1" });
    Prefs({ "set", "b", "2" });
    Prefs({ "set", "c", "3" });
    EXPECT_EQ(Prefs({ "delete", "b" }).code, 0);
    EXPECT_EQ(Prefs({ "list" }).out, "a\tint\t1\nc\tint\t3\n");
    EXPECT_EQ(Prefs({ "delete", "--all" }).code, 0);
    EXPECT_EQ(Prefs({ "list" }).out, "");
    // Clearing an already empty store succeeds, unlike deleting a named key that is absent, which
    // exits with 1.
    EXPECT_EQ(Prefs({ "delete", "--all" }).code, 0);
}

TEST_F(PrefsCommand, UsageErrorsExitWithTwo)
{
    // Besides wrong argument counts, the rows cover options given to the wrong subcommand: --text
    // is refused by get and delete, and --all cannot be combined with a key.
    const std::vector<std::vector<std::string>> bad = {
        {},
        { "frob" },
        { "list", "x" },
        { "get" },
        { "get", "a", "b" },
        { "get", "--text", "a" },
        { "set", "k" },
        { "set", "k", "v", "w" },
        { "set", "--bogus", "k", "v" },
        { "delete" },
        { "delete", "--all", "k" },
        { "delete", "--text", "k" },
    };
    for (const auto& args : bad) {
        CommandOutcome run = Prefs(args);
        std::string shown;
        for (const auto& a : args)
            shown += a + " ";
        EXPECT_EQ(run.code, 2) << shown;
        // Searching backwards from position 0 can match only at the very start, so this is a
        // prefix test.
        EXPECT_EQ(run.err.rfind("prefs: ", 0), 0u) << shown << run.err;
        EXPECT_NE(run.err.find("usage: quillmere [--data-dir DIR] prefs"), std::string::npos) << shown;
        EXPECT_EQ(run.out, "") << shown;
    }
    // Must come before any valid store command in this test, since one of those would create the
    // folder.
    EXPECT_FALSE(fs::exists(_dir.Path() / "data")); // nothing was opened for a bad command line
    CommandOutcome help = Prefs({ "help" });
    EXPECT_EQ(help.code, 0);
    EXPECT_NE(help.out.find("usage:"), std::string::npos);
}

TEST_F(PrefsCommand, AStoreThatCannotBeOpenedFailsWithOneLineThatSaysWhy)
{
    // A regular file stands where a folder is needed, first as the data folder itself and then as
    // its parent.
    std::ofstream(_dir.Path() / "file") << "x";
    const std::string longName(300, 'n'); // longer than a file name may be
    struct Case {
        fs::path folder;
        std::string line;
    } cases[] = {
        { _dir.Path() / "file",
            "prefs: cannot open the store: the data folder \"" + (_dir.Path() / "file").string()
                + "\" is a file, not a folder\n" },
        { _dir.Path() / "file" / "data",
            "prefs: cannot open the store: \"" + (_dir.Path() / "file").string() + "\" is a file, not a folder\n" },
        { _dir.Path() / longName,
            "prefs: cannot open the store " + (_dir.Path() / longName / "prefs.sqlite3").string() },
    };
    for (const Case& c : cases) {
        // Calls the command directly because the fixture's helper always uses its own folder.
        std::ostringstream out, err;
        int code = RunPrefsCommand({ "set", "a", "1" }, c.folder, out, err);
        const std::string said = err.str();
        EXPECT_EQ(code, 1);
        // Only the beginning is compared, so the long-name row can stop at the path and leave the
        // reason after it open.
        EXPECT_EQ(said.substr(0, c.line.size()), c.line);
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
        EXPECT_EQ(said.find("running with"), std::string::npos) << said; // the app's words, not ours
    }
}

} // namespace
