// The preference backend of the app: one SQLite file in the data folder, every write committed
// to disk before the setter returns, every read served from memory.
//
// Supports: 32-bit integers, 32-bit floats and texts; WAL journal with synchronous FULL, so a
// write that returned true survives a crash, a kill or a power loss; a read-only or full disk
// (the write returns false, logs one error line and the value in memory stays as it was); a
// corrupt, foreign or non-database file (moved aside as "<file>.corrupt-N", never overwritten,
// and an empty store starts). Not supported: several processes writing the same file while the
// app runs (each keeps its own copy in memory), NaN and infinite floats (refused).
#pragma once

#include "platform/prefs/MemoryPrefs.h"
#include "platform/prefs/PrefsBackend.h"

#include <filesystem>
#include <optional>
#include <string>

struct sqlite3;
struct sqlite3_stmt;

namespace quill {

class SqlitePrefs final : public PrefsBackend {
public:
    enum class OpenStatus {
        Opened,        // an existing store was loaded
        Created,       // there was none; an empty one was made
        ReplacedCorrupt, // the file was unusable and kept aside; an empty one was made
        ReadOnly,      // loaded, but the file or its folder cannot be written: every write fails
        Unavailable,   // nothing could be opened or made: empty, and every write fails
    };

    // Opens (or creates, with its folder) the store. An empty path: Device::DataFolder() /
    // "prefs.sqlite3". Never throws for what it finds on disk; see Status().
    explicit SqlitePrefs(std::filesystem::path file = {});
    ~SqlitePrefs() override;
    SqlitePrefs(const SqlitePrefs&) = delete;
    SqlitePrefs& operator=(const SqlitePrefs&) = delete;

    const PrefsValue* Find(std::string_view key) const override;
    bool Set(std::string_view key, const PrefsValue& value) override;
    bool Delete(std::string_view key) override;
    bool DeleteAll() override;
    std::vector<std::pair<std::string, PrefsValue>> Entries() const override;

    const std::filesystem::path& File() const { return _file; }
    OpenStatus Status() const { return _status; }
    const std::filesystem::path& KeptAside() const { return _keptAside; } // empty unless ReplacedCorrupt

    static constexpr const char* DefaultFileName = "prefs.sqlite3";

private:
    enum class Outcome { Ok, Corrupt, Inaccessible };
    struct Attempt {
        Outcome outcome = Outcome::Ok;
        std::string message;
    };

    void Open();
    Attempt Inspect(bool& blank, bool& withoutLog);
    Attempt Connect(bool readOnly, bool immutable);
    Attempt CheckAndLoad(bool& blank);
    Attempt CreateSchema();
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
};

} // namespace quill
