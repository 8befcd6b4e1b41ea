// The preference backend of the app: one SQLite file in the data folder, every write committed
// to disk before the setter returns, every read served from memory.
//
// Supports: 32-bit integers, 32-bit floats and texts; WAL journal with synchronous FULL, so a
// write that returned true survives a crash, a kill or a power loss; a read-only or full disk
// (the write returns false, logs one error line and the value in memory stays as it was); a
// corrupt, foreign or non-database file (moved aside as "<file>.corrupt-N", never overwritten,
// and an empty store starts), or anything that is not a regular file in its place or its log's
// (kept aside the same way); opening on a worker thread while the app starts; several processes
// opening or creating the same store at once (one after the other, under a lock on the folder,
// waited for up to a few seconds), and writing it (each write waits for the file while it is
// busy). Not supported: seeing another process's writes while open (each keeps its own copy in
// memory), NaN and infinite floats (refused).
#pragma once

#include "platform/prefs/MemoryPrefs.h"
#include "platform/prefs/PrefsBackend.h"

#include <exception>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace quill {

class SqlitePrefs final : public PrefsBackend {
public:
    enum class OpenStatus {
        Opened, // an existing store was loaded
        Created, // there was none; an empty one was made
        ReplacedCorrupt, // the file was unusable and kept aside; an empty one was made
        ReadOnly, // loaded, but the file or its folder cannot be written: every write fails
        Unavailable, // nothing could be opened or made: empty, and every write fails
    };

    enum class Opening {
        Now,
        InBackground, // on a worker thread: every call (the first read, Status()...) waits for it
    };

    // Opens (or creates, with its folder) the store. An empty path: Device::DataFolder() /
    // "prefs.sqlite3". Never throws for what it finds on disk; see Status(). The lines an
    // opening in the background logs are written when it is waited for, on the waiting thread.
    explicit SqlitePrefs(std::filesystem::path file = {}, Opening opening = Opening::Now);
    ~SqlitePrefs() override;
    void WaitOpen() const override; // nothing to do unless still opening in the background
    SqlitePrefs(const SqlitePrefs&) = delete;
    SqlitePrefs& operator=(const SqlitePrefs&) = delete;

    const PrefsValue* Find(std::string_view key) const override;
    bool Set(std::string_view key, const PrefsValue& value) override;
    bool Delete(std::string_view key) override;
    bool DeleteAll() override;
    std::vector<std::pair<std::string, PrefsValue>> Entries() const override;

    const std::filesystem::path& File() const
    {
        WaitOpen();
        return _file;
    }
    OpenStatus Status() const
    {
        WaitOpen();
        return _status;
    }
    const std::filesystem::path& KeptAside() const // empty unless ReplacedCorrupt
    {
        WaitOpen();
        return _keptAside;
    }

    static constexpr const char* DefaultFileName = "prefs.sqlite3";

private:
    enum class Outcome { Ok, Corrupt, Inaccessible };
    struct Attempt {
        Outcome outcome = Outcome::Ok;
        std::string message;
    };

    // How an opening ends; each end's status and line are one row of the table in EndingOf.
    enum class OpenEnd {
        Opened,
        Created,
        ReplacedCorrupt,
        ReadOnly,
        CannotOpen,
        CannotCreate,
        CannotKeepAside, // the store is no store and could not be renamed
        CannotKeepSideAside, // its log or journal is no regular file and could not be renamed
        NoNewStore, // kept aside, but no new store could be made in its place
    };
    struct OpenState;
    struct OpenEnding;

    void Open(); // RunOpening, then the ending's status and line
    OpenEnd RunOpening(OpenState& state);
    static const OpenEnding& EndingOf(OpenEnd end);
    void Report(std::string line); // an error line of the opening
    Attempt Inspect(bool& blank, bool& withoutLog);
    Attempt Connect(bool readOnly, bool immutable);
    Attempt Configure();
    bool HasLogOrJournal() const; // anything there but a clear "not there" counts
    Attempt CheckAndLoad(bool& blank);
    Attempt CheckAndLoadInTransaction(bool& blank);
    Attempt CreateSchema(bool& blank);
    bool CreateBeside();
    Attempt Run(const char* sql, std::vector<std::string>* firstColumn = nullptr);
    Attempt Failure(int code) const;
    bool PrepareStatements(std::string& message);
    bool KeepAside(std::string& message);
    void Close();
    bool Step(sqlite3_stmt* statement, std::string_view what, std::optional<std::string_view> key);
    std::string ErrorText() const;

    std::filesystem::path _file;
    OpenStatus _status = OpenStatus::Unavailable;
    std::filesystem::path _keptAside;
    sqlite3* _db = nullptr;
    sqlite3_stmt* _upsert = nullptr;
    sqlite3_stmt* _delete = nullptr;
    sqlite3_stmt* _deleteAll = nullptr;
    MemoryPrefs _cache;
    // Opening in the background: the thread, and the lines it will log. Only the thread that made
    // the store touches _opener; the opening thread's work is seen after the join.
    mutable std::thread _opener;
    mutable std::vector<std::string> _openLines;
    mutable std::exception_ptr _openFailure;
    bool _holdLines = false;
};

} // namespace quill
