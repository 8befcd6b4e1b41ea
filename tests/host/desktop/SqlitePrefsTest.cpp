// The SQLite preference file: persistence across reopening, write failures (read-only file or
// folder, full disk) and unusable files kept aside.
#include "host/desktop/SqlitePrefs.h"

#include "platform/device/Device.h"
#include "platform/log/Log.h"
#include "platform/prefs/PrefsTestSupport.h"
#include "support/TempFolder.h"

#include <chrono>
#include <fstream>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace quill;
using quilltest::TempFolder;
namespace fs = std::filesystem;

namespace {

// Null stands for an absent key, which is what the test of a deleted key compares against;
// elsewhere the result is dereferenced to compare type and value together through PrefsValue.
const PrefsValue* Get(const SqlitePrefs& prefs, std::string_view key) { return prefs.Find(key); }

// Replaces whatever the file held, since an ofstream opened this way truncates. The stream is
// flushed and closed on return, so a store opened on the next line finds the bytes on disk.
void WriteFile(const fs::path& file, const std::string& bytes)
{
    std::ofstream out(file, std::ios::binary);
    out << bytes;
}

// Returns the whole file byte for byte, embedded zeros included. A file that cannot be opened
// reads as an empty string, so comparing with known content also proves that the file is there.
std::string ReadFile(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
}

// Runs SQL on the file with a connection of its own.
void Sql(const fs::path& file, const std::string& sql)
{
    sqlite3* db = nullptr;
    // sqlite3_open creates a missing file, which the cases that first remove the store depend on.
    // A failed ASSERT leaves only this helper, not the test that called it.
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    char* error = nullptr;
    // sqlite3_exec runs several statements separated by semicolons in one call. The message
    // pointer stays null on success, hence the check before streaming it, and sqlite3_free accepts
    // null.
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
    sqlite3_free(error);
    // Closing the last connection to a WAL database folds its log into the main file, so a later
    // ReadFile of that one file sees the change.
    sqlite3_close(db);
}

TEST(SqlitePrefs, ValuesAndTheirTypesSurviveReopening)
{
    TempFolder dir;
    fs::path file = dir / "prefs.sqlite3";
    {
        // The braces close this store before the next one opens, so the values checked below come
        // from the file and not from shared memory.
        SqlitePrefs prefs(file);
        EXPECT_EQ(prefs.Status(), SqlitePrefs::OpenStatus::Created);
        ASSERT_TRUE(prefs.Set("sound_3_1", std::int32_t(1)));
        ASSERT_TRUE(prefs.Set("soundvolume", 0.25f));
        ASSERT_TRUE(prefs.Set("whole", 3.0f));
        // The explicit length of 3 keeps the zero byte in the middle; built from the bare literal,
        // the string would end after the first letter and the test would say nothing about
        // embedded zeros.
        ASSERT_TRUE(prefs.Set("text", std::string("a\0b", 3)));
        ASSERT_TRUE(prefs.Set("retyped", std::int32_t(5)));
        // The second Set changes the type under the same key, so after reopening there must be one
        // text entry and no trace of the integer 5.
        ASSERT_TRUE(prefs.Set("retyped", std::string("five")));
        ASSERT_TRUE(prefs.Set("gone", std::int32_t(1)));
        ASSERT_TRUE(prefs.Delete("gone"));
    }
    {
        SqlitePrefs prefs(file);
        EXPECT_EQ(prefs.Status(), SqlitePrefs::OpenStatus::Opened);
        EXPECT_EQ(*Get(prefs, "sound_3_1"), PrefsValue(std::int32_t(1)));
        EXPECT_EQ(*Get(prefs, "soundvolume"), PrefsValue(0.25f));
        EXPECT_EQ(*Get(prefs, "whole"), PrefsValue(3.0f)); // a whole float stays a float
        EXPECT_EQ(*Get(prefs, "text"), PrefsValue(std::string("a\0b", 3)));
        EXPECT_EQ(*Get(prefs, "retyped"), PrefsValue(std::string("five")));
        EXPECT_EQ(Get(prefs, "gone"), nullptr);
        // Six different keys were set and one of them deleted, which leaves five; setting
        // "retyped" twice must not add a row.
        EXPECT_EQ(prefs.Entries().size(), 5u);
        ASSERT_TRUE(prefs.DeleteAll());
    }
    SqlitePrefs prefs(file);
    EXPECT_TRUE(prefs.Entries().empty());
}

// A delete is the store's answer: a key another process stored after this one read the file is
// deleted from the file too, not only from what this one holds.
TEST(SqlitePrefs, DeletesReachTheStoreWhateverTheCacheHolds)
{
    TempFolder dir;
    fs::path file = dir / "prefs.sqlite3";
    // Opened before the other store writes, so what this one read at opening is empty and stays
    // unaware of the three keys stored below.
    SqlitePrefs first(file);
    ASSERT_EQ(first.Status(), SqlitePrefs::OpenStatus::Created);
    {
        SqlitePrefs other(file);
        ASSERT_TRUE(other.Set("a", std::int32_t(1)));
        ASSERT_TRUE(other.Set("b", std::int32_t(2)));
        ASSERT_TRUE(other.Set("c", std::int32_t(3)));
    }
    // This store never set or loaded "a", so a Delete that looked only in memory would find
    // nothing to do and leave the row in the file. The reopened store below tells the two apart.
    EXPECT_TRUE(first.Delete("a"));
    {
        SqlitePrefs again(file);
        EXPECT_EQ(Get(again, "a"), nullptr) << "the delete stopped at the cache";
    }
    // "b" and "c" are still in the file but unknown to this store, so the same question is asked
    // of DeleteAll: an empty cache must not end it early.
    EXPECT_TRUE(first.DeleteAll());
    SqlitePrefs last(file);
    EXPECT_TRUE(last.Entries().empty()) << "delete-all stopped at the cache";
}

TEST(SqlitePrefs, DefaultFileIsInTheDataFolderWhichIsCreated)
{
    TempFolder dir;
    // Neither "data" nor "quillmere" exists yet, so the store has to create both levels before it
    // can create its file.
    Device::SetDataFolder(dir / "data" / "quillmere");
    {
        SqlitePrefs prefs;
        EXPECT_EQ(prefs.File(), dir / "data" / "quillmere" / "prefs.sqlite3");
        EXPECT_TRUE(prefs.Set("a", std::int32_t(1)));
    }
    // The data folder is process-wide state. It is put back once the store is closed, so that
    // later tests do not inherit a path inside a folder about to vanish.
    Device::Reset();
    EXPECT_TRUE(fs::exists(dir / "data" / "quillmere" / "prefs.sqlite3"));
}

TEST(SqlitePrefs, WritesAreCommittedBeforeTheSetterReturns)
{
    TempFolder dir;
    fs::path file = dir / "prefs.sqlite3";
    SqlitePrefs prefs(file);
    ASSERT_TRUE(prefs.Set("item3", std::int32_t(1)));
    // A second connection sees the value while the first is still open: nothing is held back.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    sqlite3_stmt* s = nullptr;
    // Read through plain SQLite rather than a second SqlitePrefs, so the answer depends on what
    // was committed and not on how the class loads its values.
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT value FROM prefs WHERE key = 'item3'", -1, &s, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(s), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(s, 0), 1);
    sqlite3_finalize(s);
    ASSERT_EQ(sqlite3_prepare_v2(db, "PRAGMA journal_mode", -1, &s, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(s), SQLITE_ROW);
    // WAL mode is recorded in the database file itself, so a connection that never asked for it
    // still reports "wal" if the store set it.
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)), "wal");
    sqlite3_finalize(s);
    sqlite3_close(db);
}

// Each failed write leaves memory (and the file) as they were, with one error line naming the
// file and SQLite's reason.
std::string CheckWritesFail(SqlitePrefs& prefs, const std::string& file)
{
    // Expects a store that holds sound_3_1 = 1 and no "new". Problems are gathered as text instead
    // of asserted, because the callers run inside AsUnprivileged and pass the text back as its
    // result; an empty string means that all held.
    std::string problems;
    LogCapture log;
    if (prefs.Set("sound_3_1", std::int32_t(2))) problems += "an int write succeeded; ";
    if (prefs.Set("new", std::string("x"))) problems += "a text write succeeded; ";
    if (prefs.Delete("sound_3_1")) problems += "a delete succeeded; ";
    if (prefs.DeleteAll()) problems += "delete-all succeeded; ";
    // Deleting a key that was never stored changes nothing, yet it must still fail: the answer
    // comes from the store, not from a look in memory that finds nothing to delete.
    if (prefs.Delete("never-stored")) problems += "a delete of an absent key succeeded; ";
    const PrefsValue* v = prefs.Find("sound_3_1");
    if (!v || *v != PrefsValue(std::int32_t(1))) problems += "memory changed; ";
    if (prefs.Find("new")) problems += "an unstored key reads as stored; ";
    std::vector<std::string> errors = log.Errors();
    // One line for each of the five attempts above: two sets, two single deletes and one
    // delete-all. A missing line would be a silent failure, an extra one a failure reported twice.
    if (errors.size() != 5) problems += std::to_string(errors.size()) + " error lines instead of 5; ";
    for (const std::string& e : errors) {
        // rfind with position 0 matches only at the start, so it is a prefix test. "readonly"
        // comes from SQLite's own message, which shows that the reason is passed on and not
        // replaced by a general one.
        if (e.rfind("Prefs: cannot ", 0) != 0 || e.find(file) == std::string::npos
            || e.find("readonly") == std::string::npos) {
            problems += "unexpected error line: " + e + "; ";
        }
    }
    return problems;
}

TEST(SqlitePrefs, AReadOnlyFileIsLoadedAndEveryWriteFails)
{
    TempFolder dir;
    // Permission bits do not hold back root, so under a root account the writes would succeed and
    // the test would prove nothing; the body therefore runs unprivileged.
    std::string result = prefs_test::AsUnprivileged(dir.Path(), [&] {
        fs::path file = dir / "prefs.sqlite3";
        {
            SqlitePrefs prefs(file);
            prefs.Set("sound_3_1", std::int32_t(1));
        }
        // Done after the store is closed. Taking away write permission earlier would not stop a
        // connection that already has the file open for writing.
        fs::permissions(file, fs::perms::owner_read | fs::perms::group_read);
        std::string problems;
        {
            LogCapture log;
            SqlitePrefs prefs(file);
            if (prefs.Status() != SqlitePrefs::OpenStatus::ReadOnly) problems += "not opened read-only; ";
            // Counted before CheckWritesFail starts a capture of its own and adds five failures:
            // opening read-only is announced once, by itself.
            if (log.Errors().size() != 1) problems += "no single error line at open; ";
            problems += CheckWritesFail(prefs, file.string());
        }
        // Write permission comes back first, so that this last opening is an ordinary one and
        // judges only the content. A single entry with the value 1 shows that neither the "new"
        // key nor the value 2 reached the file.
        fs::permissions(file, fs::perms::owner_all);
        SqlitePrefs again(file);
        const PrefsValue* v = again.Find("sound_3_1");
        if (!v || *v != PrefsValue(std::int32_t(1)) || again.Entries().size() != 1) problems += "the file changed; ";
        return problems;
    });
    EXPECT_EQ(result, "");
}

TEST(SqlitePrefs, AReadOnlyFolderIsLoadedAndEveryWriteFails)
{
    TempFolder dir;
    std::string result = prefs_test::AsUnprivileged(dir.Path(), [&] {
        fs::path folder = dir / "data";
        fs::path file = folder / "prefs.sqlite3";
        {
            SqlitePrefs prefs(file);
            prefs.Set("sound_3_1", std::int32_t(1));
        }
        // The file itself stays writable; only its folder is closed. A WAL database needs its -wal
        // and -shm files created beside it, and that is what fails here. The execute bit stays,
        // since without it the files inside could not be reached at all.
        fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
        std::string problems;
        {
            SqlitePrefs prefs(file);
            if (prefs.Status() != SqlitePrefs::OpenStatus::ReadOnly) problems += "not opened read-only; ";
            problems += CheckWritesFail(prefs, file.string());
        }
        // A missing store in a read-only folder: empty, nothing stored, nothing crashes, and the
        // line says why.
        LogCapture log;
        SqlitePrefs missing(folder / "other.sqlite3");
        // Listed after the read-only store has been closed, so the single line belongs to the
        // missing store alone. The system's reason in parentheses points the user to the folder's
        // permissions.
        if (log.Errors().size() != 1 || log.Errors()[0].find("(Permission denied)") == std::string::npos)
            problems += "the line does not say the folder may not be written; ";
        if (missing.Status() != SqlitePrefs::OpenStatus::Unavailable)
            problems += "a missing store did not read as unavailable; ";
        // Set must answer false and Find must give null: a value that cannot be saved is not kept
        // in memory either, so the app never reads back something that will be gone at the next
        // start.
        if (missing.Set("a", std::int32_t(1)) || missing.Find("a"))
            problems += "a write to an unavailable store took; ";
        return problems;
    });
    EXPECT_EQ(result, "");
}

TEST(SqlitePrefs, AFullDiskFailsTheWriteAndKeepsTheOldValue)
{
    TempFolder dir;
    fs::path file = dir / "prefs.sqlite3";
    SqlitePrefs prefs(file);
    ASSERT_TRUE(prefs.Set("name", std::string("old")));
    // 262144 bytes against the limit of 65536 set below: four times too large, so neither write
    // can fit whatever else the file holds, while the small values around it do.
    const std::string big(256 * 1024, 'x');
    {
        // The limit lasts until the closing brace, so both failures happen under it and the later
        // write of "after" does not.
        prefs_test::FileSizeLimit limit(64 * 1024);
        LogCapture log;
        // One write replaces an existing value and the other adds a new key. The first must leave
        // "old" in place, the second must leave no entry, both in memory and in the file.
        EXPECT_FALSE(prefs.Set("name", big));
        EXPECT_FALSE(prefs.Set("other", big));
        ASSERT_EQ(log.Errors().size(), 2u);
        EXPECT_NE(log.Errors()[0].find("Prefs: cannot store \"name\" in " + file.string() + ": "), std::string::npos)
            << log.Errors()[0];
        EXPECT_NE(log.Errors()[1].find("Prefs: cannot store \"other\""), std::string::npos) << log.Errors()[1];
    }
    EXPECT_EQ(*prefs.Find("name"), PrefsValue(std::string("old")));
    EXPECT_EQ(prefs.Find("other"), nullptr);
    // Space is back: the store works on, and the file holds exactly what was acknowledged.
    ASSERT_TRUE(prefs.Set("after", std::int32_t(1)));
    // The first store is still open here, so this one reads what was committed, not what a tidy
    // closing might have written at the end.
    SqlitePrefs reopened(file);
    EXPECT_EQ(reopened.Status(), SqlitePrefs::OpenStatus::Opened);
    EXPECT_EQ(*reopened.Find("name"), PrefsValue(std::string("old")));
    EXPECT_EQ(reopened.Find("other"), nullptr);
    EXPECT_EQ(*reopened.Find("after"), PrefsValue(std::int32_t(1)));
}

struct CorruptCase {
    const char* name;
    // Receives the path of a sound store, already closed, and damages or replaces it in place.
    std::function<void(const fs::path&)> spoil;
    const char* reason; // part of the error line
};

// Used twice: by the parameterised test below and by the comparison of the two ways of opening.
// The last cases keep the schema and spoil one value, so loading has to check each row: 4294967296
// is 2^32 and would turn into 0 if cut to 32 bits, and 1e300 lies far beyond the largest float,
// about 3.4e38. An empty reason, as for "Truncated", matches any line.
std::vector<CorruptCase> CorruptCases()
{
    return {
        { "NotADatabase", [](const fs::path& f) { WriteFile(f, "<?xml version=\"1.0\"?><prefs/>\n"); },
            "not a database" },
        { "ZeroedHeader",
            [](const fs::path& f) {
                std::string bytes = ReadFile(f);
                // The first 100 bytes are SQLite's file header. With them cleared the file no
                // longer identifies itself as a database, although the pages after it are
                // untouched. The file must be at least this long, which the 300 stored entries
                // ensure.
                std::fill(bytes.begin(), bytes.begin() + 100, '\0');
                WriteFile(f, bytes);
            },
            "not a database" },
        { "DamagedPages",
            [](const fs::path& f) {
                std::string bytes = ReadFile(f);
                // With pages of 4096 bytes, the first page and the first 8 bytes of the second
                // stay intact. The header and schema then still look right, and the damage shows
                // only when the content is read. A file of 4104 bytes or less would not be changed
                // at all.
                for (size_t i = 4096 + 8; i < bytes.size(); ++i)
                    bytes[i] = static_cast<char>(0xA5);
                WriteFile(f, bytes);
            },
            "malformed" },
        { "Truncated", [](const fs::path& f) { fs::resize_file(f, 4096 + 20); }, "" },
        { "ForeignTable",
            [](const fs::path& f) {
                fs::remove(f);
                // The version is set to 1, as in "LooserTable", so that the refusal has to come
                // from the tables found and not from the version number.
                Sql(f, "CREATE TABLE scores(name TEXT, points INTEGER); PRAGMA user_version = 1;");
            },
            "wrong schema" },
        { "UnknownVersion", [](const fs::path& f) { Sql(f, "PRAGMA user_version = 7;"); }, "wrong schema: version 7" },
        { "ExtraTrigger",
            [](const fs::path& f) {
                // The table is still the right one, but with this trigger each insert would empty
                // it, so a store that checked only its own table would lose what it saves. Extra
                // objects in the schema must therefore be refused too.
                Sql(f, "CREATE TRIGGER wipe AFTER INSERT ON prefs BEGIN DELETE FROM prefs; END;");
            },
            "wrong schema" },
        { "LooserTable",
            [](const fs::path& f) {
                fs::remove(f);
                // Same table name, key and version, but the value column accepts anything, and a
                // NULL is stored to show it. Checking names alone would let this through.
                Sql(f,
                    "CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, value) WITHOUT ROWID;"
                    "PRAGMA user_version = 1; INSERT INTO prefs VALUES('sound_0_0', NULL);");
            },
            "wrong schema" },
        { "BlobValue", [](const fs::path& f) { Sql(f, "INSERT INTO prefs VALUES('b', x'00ff');"); }, "under \"b\"" },
        { "IntegerBeyond32Bits", [](const fs::path& f) { Sql(f, "INSERT INTO prefs VALUES('big', 4294967296);"); },
            "under \"big\"" },
        { "FloatBeyondFloat", [](const fs::path& f) { Sql(f, "INSERT INTO prefs VALUES('huge', 1e300);"); },
            "under \"huge\"" },
    };
}

class SqlitePrefsCorrupt : public testing::TestWithParam<CorruptCase> { };

TEST_P(SqlitePrefsCorrupt, IsKeptAsideAndAnEmptyStoreStarts)
{
    TempFolder dir;
    fs::path file = dir / "prefs.sqlite3";
    {
        SqlitePrefs prefs(file);
        // Enough rows to spread over more than one page: the cases that damage or cut the file
        // beyond byte 4096 need something there.
        for (int i = 0; i < 300; ++i)
            prefs.Set("sound_1_" + std::to_string(i), std::int32_t(1)); // a few pages
    }
    GetParam().spoil(file);
    // Taken before the store is opened, because opening moves the file away; it is compared below
    // with the copy kept aside.
    const std::string spoiled = ReadFile(file);

    LogCapture log;
    std::unique_ptr<SqlitePrefs> prefs = std::make_unique<SqlitePrefs>(file);
    EXPECT_EQ(prefs->Status(), SqlitePrefs::OpenStatus::ReplacedCorrupt);
    // The folder is new, so the first number is free.
    EXPECT_EQ(prefs->KeptAside(), dir / "prefs.sqlite3.corrupt-1");
    ASSERT_EQ(log.Errors().size(), 1u);
    const std::string line = log.Errors()[0];
    EXPECT_NE(line.find("Prefs: " + file.string() + " is not a usable store"), std::string::npos) << line;
    EXPECT_NE(line.find(GetParam().reason), std::string::npos) << line;
    EXPECT_NE(line.find("kept it as " + (dir / "prefs.sqlite3.corrupt-1").string()), std::string::npos) << line;
    // Compared with == inside EXPECT_TRUE so that a failure prints the short message and not two
    // binary files.
    EXPECT_TRUE(ReadFile(dir / "prefs.sqlite3.corrupt-1") == spoiled) << "the kept file differs from the one found";
    EXPECT_TRUE(prefs->Entries().empty());

    ASSERT_TRUE(prefs->Set("fresh", std::int32_t(1)));
    // Closes the replacement store first, so the reopening shows that it is sound on disk: it is
    // found as an ordinary store, with the one fresh entry and none of the old 300.
    prefs.reset();
    SqlitePrefs reopened(file);
    EXPECT_EQ(reopened.Status(), SqlitePrefs::OpenStatus::Opened);
    EXPECT_EQ(reopened.Entries().size(), 1u);
}

// The case names become part of the test names, for which GoogleTest accepts no spaces or
// punctuation; a new case needs a name of the same form.
INSTANTIATE_TEST_SUITE_P(Files, SqlitePrefsCorrupt, testing::ValuesIn(CorruptCases()),
    [](const testing::TestParamInfo<CorruptCase>& instance) { return std::string(instance.param.name); });

TEST(SqlitePrefs, CorruptFilesTakeTheNextFreeNameAndTheirLogGoesWithThem)
{
    TempFolder dir;
    fs::path file = dir / "prefs.sqlite3";
    // The first name is taken, so the bad file must go to corrupt-2. Moving it to corrupt-1 would
    // overwrite what an earlier opening had kept, which the check for "older" would catch.
    WriteFile(dir / "prefs.sqlite3.corrupt-1", "older");
    WriteFile(file, "garbage one");
    WriteFile(dir / "prefs.sqlite3-wal", "stale log");
    {
        SqlitePrefs prefs(file);
        EXPECT_EQ(prefs.KeptAside(), dir / "prefs.sqlite3.corrupt-2");
        EXPECT_TRUE(prefs.Set("a", std::int32_t(1)));
    }
    EXPECT_EQ(ReadFile(dir / "prefs.sqlite3.corrupt-1"), "older");
    EXPECT_EQ(ReadFile(dir / "prefs.sqlite3.corrupt-2"), "garbage one");
    // The number comes before "-wal" because SQLite looks for a log under the database's name plus
    // that suffix, so the kept pair still belongs together. Left behind, the stale log would lie
    // beside the new store under the name of its own log.
    EXPECT_EQ(ReadFile(dir / "prefs.sqlite3.corrupt-2-wal"), "stale log");
    SqlitePrefs reopened(file);
    EXPECT_EQ(reopened.Entries().size(), 1u);
}

TEST(SqlitePrefs, ACorruptFileThatCannotBeMovedIsLeftAloneAndNothingIsStored)
{
    TempFolder dir;
    std::string result = prefs_test::AsUnprivileged(dir.Path(), [&] {
        fs::path folder = dir / "data";
        fs::create_directories(folder);
        fs::path file = folder / "prefs.sqlite3";
        WriteFile(file, "not sqlite at all, but someone's data");
        // Renaming a file needs write permission on its folder, so the move aside fails while the
        // file itself can still be read.
        fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
        std::string problems;
        LogCapture log;
        SqlitePrefs prefs(file);
        if (prefs.Status() != SqlitePrefs::OpenStatus::Unavailable) problems += "not unavailable; ";
        if (log.Errors().size() != 1 || log.Errors()[0].find("could not be moved aside") == std::string::npos) {
            problems += "no single error line about the move; ";
        }
        if (prefs.Set("a", std::int32_t(1)) || prefs.Find("a")) problems += "a write took; ";
        // With no way to keep the old content, the store must give up saving rather than overwrite
        // it: starting an empty store in place would destroy the user's data.
        if (ReadFile(file) != "not sqlite at all, but someone's data") problems += "the file was touched; ";
        return problems;
    });
    EXPECT_EQ(result, "");
}

// Opening in the background ends as opening now does: the same status, values and error lines,
// with the lines held back until the store is waited for, so that they land where the caller
// chose and never in the middle of other work.
TEST(SqlitePrefs, OpeningInTheBackgroundEndsAsOpeningNowDoes)
{
    for (const CorruptCase& c : CorruptCases()) {
        std::vector<std::string> lines[2];
        SqlitePrefs::OpenStatus status[2] {};
        for (int i = 0; i < 2; ++i) {
            // Each run gets a folder and a spoiled store of its own, since the first opening moves
            // the bad file away and leaves nothing to compare for the second.
            TempFolder dir;
            fs::path file = dir / "prefs.sqlite3";
            {
                SqlitePrefs prefs(file);
                for (int k = 0; k < 300; ++k)
                    prefs.Set("sound_1_" + std::to_string(k), std::int32_t(1));
            }
            c.spoil(file);
            LogCapture log;
            // Index 0 is the opening now, index 1 the one in the background; the arrays keep both
            // results for the comparison after the loop.
            const auto opening = i == 0 ? SqlitePrefs::Opening::Now : SqlitePrefs::Opening::InBackground;
            SqlitePrefs prefs(file, opening);
            if (i == 1) {
                // The pause gives a line written too early the time to appear. If the opening
                // takes longer, the check passes all the same, so slowness cannot make it fail.
                std::this_thread::sleep_for(std::chrono::milliseconds(5)); // the opening is likely over by now
                EXPECT_TRUE(log.Lines().empty()) << c.name << ": a line came before the store was waited for";
            }
            // Asking for the status waits for the opening, and the held lines come out with it. It
            // has to stay before the lines are read, or the background run would find none.
            status[i] = prefs.Status();
            for (std::string line : log.Errors()) { // the same text but for the temporary folder
                // Replaces each occurrence, as a line can name both the store and the file it was
                // kept as. The loop ends because "<dir>" does not contain the folder's path.
                for (size_t at; (at = line.find(dir.Path().string())) != std::string::npos;)
                    line.replace(at, dir.Path().string().size(), "<dir>");
                lines[i].push_back(line);
            }
            if (status[i] == SqlitePrefs::OpenStatus::ReplacedCorrupt) {
                EXPECT_TRUE(prefs.Entries().empty()) << c.name;
                EXPECT_TRUE(prefs.Set("fresh", std::int32_t(1))) << c.name;
            }
        }
        EXPECT_EQ(status[0], status[1]) << c.name;
        // Without this, two openings that both said nothing would count as equal.
        EXPECT_EQ(lines[0].size(), 1u) << c.name;
        EXPECT_EQ(lines[0], lines[1]) << c.name;
    }
}

TEST(SqlitePrefs, ABackgroundOpeningIsWaitedForByAnyUseOrTheEndOfTheStore)
{
    TempFolder dir;
    fs::path file = dir / "prefs.sqlite3";
    {
        SqlitePrefs prefs(file);
        ASSERT_TRUE(prefs.Set("sound_2_1", std::int32_t(1)));
    }
    {
        // The default file is taken from the data folder when the store is made, not when it opens.
        Device::SetDataFolder(dir.Path());
        // The empty path asks for the default file. The folder is changed right after this,
        // possibly while the opening still runs; a store that looked it up late would go to
        // "elsewhere" and not find sound_2_1.
        SqlitePrefs prefs({}, SqlitePrefs::Opening::InBackground);
        Device::SetDataFolder(dir / "elsewhere");
        EXPECT_EQ(*prefs.Find("sound_2_1"), PrefsValue(std::int32_t(1)));
        EXPECT_EQ(prefs.File(), file);
        EXPECT_EQ(prefs.Status(), SqlitePrefs::OpenStatus::Opened);
        ASSERT_TRUE(prefs.Set("sound_2_2", std::int32_t(1)));
        Device::Reset();
    }
    WriteFile(file, "not a store");
    // Declared outside the inner scope so that it outlives the store: the line is expected at the
    // latest when the store is destroyed.
    LogCapture log;
    {
        // No method is called on it, so its destructor alone has to wait for the opening; the
        // moved file and the log line are then both there to be checked.
        SqlitePrefs unused(file, SqlitePrefs::Opening::InBackground);
    }
    ASSERT_EQ(log.Errors().size(), 1u); // a store never used still says what it found
    EXPECT_NE(log.Errors()[0].find("is not a usable store"), std::string::npos) << log.Errors()[0];
    EXPECT_EQ(ReadFile(dir / "prefs.sqlite3.corrupt-1"), "not a store");
}

TEST(SqlitePrefs, AnEmptyFileFromACutShortCreationIsTakenAsANewStore)
{
    TempFolder dir;
    fs::path file = dir / "prefs.sqlite3";
    // A file of zero bytes holds nothing worth keeping, and SQLite takes it for a new database. It
    // is therefore neither reported nor moved aside, unlike a file with foreign content.
    WriteFile(file, "");
    LogCapture log;
    SqlitePrefs prefs(file);
    EXPECT_EQ(prefs.Status(), SqlitePrefs::OpenStatus::Created);
    EXPECT_TRUE(log.Errors().empty());
    EXPECT_TRUE(prefs.Set("a", std::int32_t(1)));
}

TEST(SqlitePrefs, ANewStoreAppearsWholeAndWhatACutShortCreationLeftBesideItGoes)
{
    // A new store is made beside its name and moved into place: what an earlier creation
    // killed half-way left there is cleared, nothing stays beside the store, and the store made
    // is the one an opening checks (WAL mode, our schema), holding what is set.
    TempFolder dir;
    fs::path file = dir / "prefs.sqlite3";
    // Leftovers under the temporary name must not be opened as if they were a store, nor stop the
    // new one from being made there. The log counts as well, because SQLite would pair it with a
    // database of that name.
    WriteFile(dir / "prefs.sqlite3.new", "half a store");
    WriteFile(dir / "prefs.sqlite3.new-wal", "half a log");
    LogCapture log;
    {
        SqlitePrefs prefs(file);
        EXPECT_EQ(prefs.Status(), SqlitePrefs::OpenStatus::Created);
        EXPECT_TRUE(prefs.Set("a", std::int32_t(1)));
    }
    EXPECT_TRUE(log.Errors().empty());
    EXPECT_FALSE(fs::exists(dir / "prefs.sqlite3.new"));
    EXPECT_FALSE(fs::exists(dir / "prefs.sqlite3.new-wal"));
    SqlitePrefs again(file);
    EXPECT_EQ(again.Status(), SqlitePrefs::OpenStatus::Opened);
    ASSERT_NE(Get(again, "a"), nullptr);
    EXPECT_EQ(*Get(again, "a"), PrefsValue(std::int32_t(1)));
    sqlite3* db = nullptr;
    // Opened read-only so that the check cannot create the file or change its mode: what it
    // reports is what the store left.
    ASSERT_EQ(sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* mode = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "PRAGMA journal_mode", -1, &mode, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(mode), SQLITE_ROW);
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(mode, 0)), "wal");
    sqlite3_finalize(mode);
    sqlite3_close(db);
}

// An entry that is not a regular file where the store or its log belongs: refused with one line
// naming it and kept aside, never blocked on, and the store that starts saves.
struct OddEntryCase {
    const char* name;
    const char* entry; // suffix of the store's name
    std::function<void(const fs::path&)> make;
    // The description expected in the error line just before ", not a regular file".
    const char* kind;
};

TEST(SqlitePrefs, WhatIsNotARegularFileIsKeptAsideAndTheStoreSaves)
{
    const std::vector<OddEntryCase> cases = {
        { "fifo", "", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }, "a FIFO" },
        { "directory", "", [](const fs::path& p) { fs::create_directory(p); }, "a directory" },
        { "dangling symlink", "", [](const fs::path& p) { fs::create_symlink(p.string() + ".gone", p); },
            "a symlink to nothing" },
        { "directory log", "-wal", [](const fs::path& p) { fs::create_directory(p); }, "a directory" },
        { "fifo shared memory", "-shm", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }, "a FIFO" },
        { "dangling symlink log", "-wal", [](const fs::path& p) { fs::create_symlink(p.string() + ".gone", p); },
            "a symlink to nothing" },
    };
    ::alarm(60); // a blocking open would hang the suite: end it instead
    for (const OddEntryCase& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder dir;
        const fs::path file = dir / "prefs.sqlite3";
        // An empty suffix means that the odd entry takes the place of the store itself; otherwise
        // it sits where SQLite would put the log or the shared memory.
        const bool sideFile = *c.entry != '\0';
        // For a side file a real store has to exist first, because the point is that it survives.
        // Its closing removes SQLite's own -wal and -shm files, which leaves the name free for the
        // odd entry.
        if (sideFile) {
            SqlitePrefs first(file);
            ASSERT_TRUE(first.Set("kept", std::int32_t(1)));
        }
        const fs::path odd = file.string() + c.entry;
        c.make(odd);
        {
            LogCapture log;
            SqlitePrefs prefs(file);
            ASSERT_EQ(log.Errors().size(), 1u);
            const std::string line = log.Errors()[0];
            EXPECT_NE(line.find(odd.string()), std::string::npos) << line;
            EXPECT_NE(line.find(std::string(c.kind) + ", not a regular file"), std::string::npos) << line;
            // An odd side file costs no data: once it is out of the way the store opens normally
            // and still has "kept". Only an odd entry in the store's own place leads to an empty
            // one.
            EXPECT_EQ(
                prefs.Status(), sideFile ? SqlitePrefs::OpenStatus::Opened : SqlitePrefs::OpenStatus::ReplacedCorrupt);
            if (sideFile) {
                EXPECT_NE(prefs.Find("kept"), nullptr);
            }
            EXPECT_TRUE(prefs.Set("fresh", std::int32_t(2)));
        }
        // Accepts the number at either end, such as "prefs.sqlite3-wal.corrupt-1" or
        // "prefs.sqlite3.corrupt-1-wal". symlink_status looks at the link itself; fs::exists would
        // follow a dangling one and call it missing.
        EXPECT_TRUE(fs::symlink_status(odd.string() + ".corrupt-1").type() != fs::file_type::not_found
            || fs::symlink_status(file.string() + ".corrupt-1" + c.entry).type() != fs::file_type::not_found)
            << "the odd entry was not kept";
        SqlitePrefs reopened(file);
        EXPECT_EQ(reopened.Status(), SqlitePrefs::OpenStatus::Opened);
        EXPECT_NE(reopened.Find("fresh"), nullptr);
    }
    ::alarm(0);
}

} // namespace

// Every way an opening ends, with its status and the whole of each line it writes: what a user
// reading the log sees, word for word, and what the status tells the app.
struct OpeningEnd {
    const char* name;
    std::function<void(const fs::path& folder, const fs::path& file)> setUp; // the folder exists
    SqlitePrefs::OpenStatus status;
    // A function of the path, because the lines name the file and its folder is known only when
    // the case runs.
    std::function<std::vector<std::string>(const fs::path& file)> lines;
};

TEST(SqlitePrefs, EachOpeningEndHasItsStatusAndItsOwnLine)
{
    using Status = SqlitePrefs::OpenStatus;
    // Shared by the cases that end as Unavailable, where nothing can be stored. The read-only
    // endings have a wording of their own, since there the old values are loaded.
    const std::string notSaved = "; running with an empty store that is not saved";
    auto readOnlyFolder
        = [](const fs::path& folder) { fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec); };
    // The store is a temporary, destroyed at the end of the statement, so it is closed before a
    // case goes on to change permissions or put a FIFO beside it.
    auto store = [](const fs::path& file) { ASSERT_TRUE(SqlitePrefs(file).Set("kept", std::int32_t(1))); };
    auto fifo = [](const fs::path& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); };
    const std::vector<OpeningEnd> cases = {
        { "nothing there", [](const fs::path&, const fs::path&) {}, Status::Created,
            [](const fs::path&) { return std::vector<std::string> {}; } },
        { "a store", [&](const fs::path&, const fs::path& file) { store(file); }, Status::Opened,
            [](const fs::path&) { return std::vector<std::string> {}; } },
        { "a file that is no store", [](const fs::path&, const fs::path& file) { WriteFile(file, "no store"); },
            Status::ReplacedCorrupt,
            [](const fs::path& file) {
                return std::vector<std::string> { "Prefs: " + file.string()
                    + " is not a usable store (file is not a database); kept it as " + file.string()
                    + ".corrupt-1 and started an empty store" };
            } },
        { "a FIFO", [&](const fs::path&, const fs::path& file) { fifo(file); }, Status::ReplacedCorrupt,
            [](const fs::path& file) {
                return std::vector<std::string> { "Prefs: " + file.string()
                    + " is not a usable store (a FIFO, not a regular file); kept it as " + file.string()
                    + ".corrupt-1 and started an empty store" };
            } },
        { "a FIFO for the log",
            [&](const fs::path&, const fs::path& file) {
                store(file);
                // After the store, not before: creating the store with the FIFO already there
                // would meet it at once and move it aside, leaving nothing for the opening under
                // test.
                fifo(file.string() + "-wal");
            },
            Status::Opened,
            [](const fs::path& file) {
                return std::vector<std::string> { "Prefs: " + file.string()
                    + "-wal is a FIFO, not a regular file; kept it as " + file.string() + "-wal.corrupt-1" };
            } },
        { "a read-only file",
            [&](const fs::path&, const fs::path& file) {
                store(file);
                fs::permissions(file, fs::perms::owner_read);
            },
            Status::ReadOnly,
            [](const fs::path& file) {
                // The file's own permissions give the reason here. In a read-only folder the file
                // looks writable, so the reason in that case is SQLite's message from the failed
                // write.
                return std::vector<std::string> { "Prefs: cannot write " + file.string()
                    + " (the file is read-only); loaded it read-only, changes will not be saved" };
            } },
        { "a store, in a read-only folder",
            [&](const fs::path& folder, const fs::path& file) {
                store(file);
                readOnlyFolder(folder);
            },
            Status::ReadOnly,
            [](const fs::path& file) {
                return std::vector<std::string> { "Prefs: cannot write " + file.string()
                    + " (attempt to write a readonly database); loaded it read-only, changes will not be saved" };
            } },
        { "an unreadable file",
            [&](const fs::path&, const fs::path& file) {
                store(file);
                // Without read permission the values cannot be loaded either, so this ends as
                // Unavailable and not as ReadOnly.
                fs::permissions(file, fs::perms::none);
            },
            Status::Unavailable,
            [&](const fs::path& file) {
                // SQLite's own text is the same for many causes, so the system's reason is
                // expected inside it.
                return std::vector<std::string> { "Prefs: cannot open " + file.string()
                    + " (unable to open database file (Permission denied))" + notSaved };
            } },
        { "nothing there, in a read-only folder",
            [&](const fs::path& folder, const fs::path&) { readOnlyFolder(folder); }, Status::Unavailable,
            [&](const fs::path& file) {
                return std::vector<std::string> { "Prefs: cannot create " + file.string() + " (Permission denied)"
                    + notSaved };
            } },
        { "a file that is no store, in a read-only folder",
            [&](const fs::path& folder, const fs::path& file) {
                WriteFile(file, "no store");
                // The folder is closed last, as nothing could be created in it afterwards.
                readOnlyFolder(folder);
            },
            Status::Unavailable,
            [&](const fs::path& file) {
                return std::vector<std::string> { "Prefs: " + file.string()
                    + " is not a usable store (file is not a database) and could not be moved aside (Permission "
                      "denied)"
                    + notSaved };
            } },
        { "a FIFO, in a read-only folder",
            [&](const fs::path& folder, const fs::path& file) {
                fifo(file);
                readOnlyFolder(folder);
            },
            Status::Unavailable,
            [&](const fs::path& file) {
                return std::vector<std::string> { "Prefs: " + file.string()
                    + " is not a usable store (a FIFO, not a regular file) and could not be moved aside (Permission "
                      "denied)"
                    + notSaved };
            } },
        { "a FIFO for the log, in a read-only folder",
            [&](const fs::path& folder, const fs::path& file) {
                store(file);
                fifo(file.string() + "-wal");
                // The same odd log as in the earlier case, but now it cannot be moved. The store
                // beside it is sound, yet it must not be used with a FIFO where its log belongs,
                // so the status changes from Opened to Unavailable.
                readOnlyFolder(folder);
            },
            Status::Unavailable,
            [&](const fs::path& file) {
                return std::vector<std::string> { "Prefs: " + file.string()
                    + "-wal is a FIFO, not a regular file, and could not be moved aside (Permission denied)"
                    + notSaved };
            } },
    };
    TempFolder dir;
    const std::string problems = prefs_test::AsUnprivileged(dir.Path(), [&] {
        std::string found;
        int n = 0;
        for (const OpeningEnd& c : cases) {
            // A folder for each case, "case0", "case1" and so on, so that permissions taken away
            // in one do not reach the next.
            const fs::path folder = dir / ("case" + std::to_string(n++));
            fs::create_directory(folder);
            const fs::path file = folder / "prefs.sqlite3";
            c.setUp(folder, file);
            // Starts after the setup, which opens stores of its own in several cases, so only
            // lines from the opening under test are compared.
            LogCapture log;
            SqlitePrefs prefs(file);
            if (prefs.Status() != c.status)
                found += std::string(c.name) + ": status " + std::to_string(static_cast<int>(prefs.Status())) + "\n";
            // Compares the whole list, so number, order and wording must all match. The lines
            // actually written are added to the result, and the loop goes on, so one run shows
            // each case that differs.
            if (log.Errors() != c.lines(file)) {
                found += std::string(c.name) + ": lines\n";
                for (const std::string& line : log.Errors())
                    found += "  " + line + "\n";
            }
        }
        return found;
    });
    EXPECT_EQ(problems, "");
}
