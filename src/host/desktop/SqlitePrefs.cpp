// The SQLite preference file: opening (with the checks that decide whether a file is kept,
// loaded read-only or moved aside), loading into memory, and the committed writes.
//
// File layout: one table prefs(key TEXT PRIMARY KEY, value) WITHOUT ROWID, user_version 1. The
// value column has no declared type, so each value keeps the storage class it was written with:
// INTEGER for integers, REAL for floats, TEXT for texts. That class is the value's type.
#include "host/desktop/SqlitePrefs.h"

#include "platform/device/Device.h"
#include "platform/log/Log.h"
#include "platform/prefs/PrefsText.h"

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <cfloat>
#include <chrono>
#include <cstring>
#include <exception>
#include <fcntl.h>
#include <iterator>
#include <limits>
#include <sqlite3.h>
#include <stdio.h>
#include <sys/file.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <utility>

namespace quill {

namespace fs = std::filesystem;

namespace {

constexpr int SchemaVersion = 1;
// How long an opening waits for another process's opening, and a statement for a busy file.
constexpr auto OpeningWait = std::chrono::seconds(5);
constexpr int BusyTimeoutMs = 5000;
constexpr const char* SchemaSql = "CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, value NOT NULL) WITHOUT ROWID";

bool IsCorruptCode(int code)
{
    int primary = code & 0xff;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT || primary == SQLITE_FORMAT;
}

// A file: URI for the path, so that read-only and immutable opens can be asked for and no
// character of the path is taken as URI syntax.
std::string UriFor(const fs::path& file, bool readOnly, bool immutable)
{
    static const char* hex = "0123456789ABCDEF";
    std::string uri = "file:";
    for (unsigned char c : file.string()) {
        bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '/' || c == '.'
            || c == '-' || c == '_' || c == '~';
        if (plain) {
            uri += static_cast<char>(c);
        } else {
            uri += '%';
            uri += hex[c >> 4];
            uri += hex[c & 15];
        }
    }
    if (readOnly) uri += immutable ? "?mode=ro&immutable=1" : "?mode=ro";
    return uri;
}

// Makes a new or renamed directory entry durable, not only the file's contents.
void SyncFolder(const fs::path& folder)
{
    int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

// Holds an exclusive lock on the store's folder while it lives, so that the openings of several
// processes (checking the file, creating it, keeping a bad one aside) run one after the other.
// Waits a bounded time for another process's opening; past that, or where the folder cannot be
// locked, the opening goes on unlocked: its reads and its creation are still single transactions.
class OpeningLock {
public:
    explicit OpeningLock(const fs::path& folder)
    {
        _fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (_fd < 0) return;
        const auto deadline = std::chrono::steady_clock::now() + OpeningWait;
        while (::flock(_fd, LOCK_EX | LOCK_NB) != 0) {
            if ((errno != EWOULDBLOCK && errno != EINTR) || std::chrono::steady_clock::now() >= deadline) {
                ::close(_fd);
                _fd = -1;
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    ~OpeningLock()
    {
        if (_fd >= 0) ::close(_fd); // closing the only descriptor releases the lock
    }
    OpeningLock(const OpeningLock&) = delete;
    OpeningLock& operator=(const OpeningLock&) = delete;

private:
    int _fd = -1;
};

fs::path WithSuffix(const fs::path& file, std::string_view suffix)
{
    fs::path out = file;
    out += std::string(suffix);
    return out;
}

std::string Shown(const fs::path& file) { return file.string(); }

// What sits at `path` when it is there but is not a regular file (a symlink counts as what it
// points to); empty for a regular file or nothing at all. SQLite would block on a FIFO and fail
// on the others every time the store is opened.
std::string NotRegularKind(const fs::path& path)
{
    std::error_code ec;
    fs::file_status own = fs::symlink_status(path, ec);
    if (own.type() == fs::file_type::not_found || own.type() == fs::file_type::regular) return {};
    if (ec) return {}; // unreadable: the opening says why
    std::string prefix;
    fs::file_status target = own;
    if (own.type() == fs::file_type::symlink) {
        target = fs::status(path, ec);
        if (target.type() == fs::file_type::regular) return {};
        if (target.type() == fs::file_type::not_found) return "a symlink to nothing";
        prefix = "a symlink to ";
    }
    switch (target.type()) {
    case fs::file_type::directory:
        return prefix + "a directory";
    case fs::file_type::fifo:
        return prefix + "a FIFO";
    case fs::file_type::socket:
        return prefix + "a socket";
    case fs::file_type::block:
    case fs::file_type::character:
        return prefix + "a device";
    default:
        return prefix + "not a regular file";
    }
}

bool Present(const fs::path& path)
{
    std::error_code ec;
    return fs::symlink_status(path, ec).type() != fs::file_type::not_found;
}

// The first free "<path>.corrupt-N" (looked at without following symlinks), empty if none.
fs::path FreeAsideName(const fs::path& path)
{
    for (int n = 1; n <= 10000; ++n) {
        fs::path aside = WithSuffix(path, ".corrupt-" + std::to_string(n));
        if (!Present(aside) && !Present(WithSuffix(aside, "-wal"))) return aside;
    }
    return {};
}

const char* WhyNotWritable(SqlitePrefs::OpenStatus status)
{
    return status == SqlitePrefs::OpenStatus::ReadOnly ? "the file cannot be written" : "the store could not be opened";
}

} // namespace

SqlitePrefs::SqlitePrefs(fs::path file, Opening opening)
    : _file(std::move(file))
{
    if (_file.empty()) _file = Device::DataFolder() / DefaultFileName;
    if (opening == Opening::Now) {
        Open();
        return;
    }
    _holdLines = true;
    try {
        _opener = std::thread([this] {
            try {
                Open();
            } catch (...) {
                _openFailure = std::current_exception(); // thrown again by the wait, as an open now would
            }
        });
    } catch (const std::system_error&) {
        _holdLines = false; // no thread to be had: open now
        Open();
    }
}

SqlitePrefs::~SqlitePrefs()
{
    try {
        WaitOpen();
    } catch (...) {
        // an opening that threw and was never waited for: nothing is open
    }
    Close();
}

void SqlitePrefs::WaitOpen() const
{
    if (!_opener.joinable()) return;
    _opener.join();
    std::vector<std::string> lines = std::move(_openLines);
    _openLines.clear();
    for (const std::string& line : lines)
        Log::Error(line);
    if (_openFailure) std::rethrow_exception(std::exchange(_openFailure, nullptr));
}

void SqlitePrefs::Report(std::string line)
{
    if (_holdLines) {
        _openLines.push_back(std::move(line));
    } else {
        Log::Error(line);
    }
}

const PrefsValue* SqlitePrefs::Find(std::string_view key) const
{
    WaitOpen();
    return _cache.Find(key);
}

std::vector<std::pair<std::string, PrefsValue>> SqlitePrefs::Entries() const
{
    WaitOpen();
    return _cache.Entries();
}

bool SqlitePrefs::Set(std::string_view key, const PrefsValue& value)
{
    WaitOpen();
    if (!IsStorablePrefsValue(value)) {
        Log::Error("Prefs: refused to store " + PrefsText::Quote(key) + " in " + Shown(_file) + ": "
            + PrefsText::Format(value) + " is not a finite number");
        return false;
    }
    if (!_upsert) {
        Log::Error(
            "Prefs: cannot store " + PrefsText::Quote(key) + " in " + Shown(_file) + ": " + WhyNotWritable(_status));
        return false;
    }
    sqlite3_bind_text(_upsert, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
    if (const auto* i = std::get_if<std::int32_t>(&value)) {
        sqlite3_bind_int(_upsert, 2, *i);
    } else if (const auto* f = std::get_if<float>(&value)) {
        sqlite3_bind_double(_upsert, 2, *f);
    } else {
        const std::string& s = std::get<std::string>(value);
        sqlite3_bind_text(_upsert, 2, s.data(), static_cast<int>(s.size()), SQLITE_STATIC);
    }
    if (!Step(_upsert, "store", key)) return false;
    _cache.Set(key, value);
    return true;
}

// Deletes go to the store even for a key the cache lacks: another process may have stored it
// since, and a store that cannot be written says so whatever the cache holds.
bool SqlitePrefs::Delete(std::string_view key)
{
    WaitOpen();
    if (!_delete) {
        Log::Error(
            "Prefs: cannot delete " + PrefsText::Quote(key) + " in " + Shown(_file) + ": " + WhyNotWritable(_status));
        return false;
    }
    sqlite3_bind_text(_delete, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
    if (!Step(_delete, "delete", key)) return false;
    _cache.Delete(key);
    return true;
}

bool SqlitePrefs::DeleteAll()
{
    WaitOpen();
    if (!_deleteAll) {
        Log::Error("Prefs: cannot delete every key in " + Shown(_file) + ": " + WhyNotWritable(_status));
        return false;
    }
    if (!Step(_deleteAll, "delete every key", std::nullopt)) return false;
    _cache.DeleteAll();
    return true;
}

// In autocommit mode one step is one transaction: SQLITE_DONE means committed and synced.
bool SqlitePrefs::Step(sqlite3_stmt* statement, std::string_view what, std::optional<std::string_view> key)
{
    int rc = sqlite3_step(statement);
    std::string message = rc == SQLITE_DONE ? std::string() : ErrorText();
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
    if (rc == SQLITE_DONE) return true;
    if (!sqlite3_get_autocommit(_db)) sqlite3_exec(_db, "ROLLBACK", nullptr, nullptr, nullptr);
    std::string line = "Prefs: cannot " + std::string(what);
    if (key) line += " " + PrefsText::Quote(*key);
    Log::Error(line + " in " + Shown(_file) + ": " + message);
    return false;
}

std::string SqlitePrefs::ErrorText() const
{
    std::string message = sqlite3_errmsg(_db);
    int primary = sqlite3_extended_errcode(_db) & 0xff;
    int systemError = sqlite3_system_errno(_db);
    if (systemError != 0 && (primary == SQLITE_IOERR || primary == SQLITE_FULL || primary == SQLITE_CANTOPEN)) {
        message += std::string(" (") + std::strerror(systemError) + ")";
    }
    return message;
}

SqlitePrefs::Attempt SqlitePrefs::Failure(int code) const
{
    std::string message = _db ? ErrorText() : std::string(sqlite3_errstr(code));
    return { IsCorruptCode(code) ? Outcome::Corrupt : Outcome::Inaccessible, message };
}

SqlitePrefs::Attempt SqlitePrefs::Run(const char* sql, std::vector<std::string>* firstColumn)
{
    sqlite3_stmt* statement = nullptr;
    int rc = sqlite3_prepare_v2(_db, sql, -1, &statement, nullptr);
    if (rc != SQLITE_OK) return Failure(rc);
    if (firstColumn) firstColumn->clear();
    while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
        if (firstColumn) {
            const unsigned char* text = sqlite3_column_text(statement, 0);
            firstColumn->emplace_back(text ? reinterpret_cast<const char*>(text) : "");
        }
    }
    Attempt result;
    if (rc != SQLITE_DONE) result = Failure(rc);
    sqlite3_finalize(statement);
    return result;
}

// What an opening finds as it goes, which decides how it ends and what its line says.
struct SqlitePrefs::OpenState {
    bool existing = false; // anything but a clear "not there" (a permission error included)
    bool blank = true; // holds no store yet: the table is to be made
    bool withoutLog = false; // checked as the file stands, without its log
    bool checkedWritable = false; // checked and loaded through the writable connection already
    bool madeBeside = false; // made whole beside its name and linked into place
    std::string corruption; // why the file, or its log or journal, is no store; empty if it is one
    fs::path subject; // what the line names: the store, or its log or journal
    std::string reason; // why the step that ended the opening failed
};

// How each opening ends: its status, and the line it logs (after "Prefs: "), none for an opening
// that found what it expected; an opening that leaves the store unavailable adds that it runs
// unsaved. In a line, {subject} is the entry the line is about, {corruption} what is wrong with it,
// {aside} the name the store was kept under and {reason} why the last step failed.
struct SqlitePrefs::OpenEnding {
    OpenEnd end;
    OpenStatus status;
    const char* line;
};

const SqlitePrefs::OpenEnding& SqlitePrefs::EndingOf(OpenEnd end)
{
    static constexpr OpenEnding endings[] = {
        { OpenEnd::Opened, OpenStatus::Opened, nullptr },
        { OpenEnd::Created, OpenStatus::Created, nullptr },
        { OpenEnd::ReplacedCorrupt, OpenStatus::ReplacedCorrupt,
            "{subject} is not a usable store ({corruption}); kept it as {aside} and started an empty store" },
        { OpenEnd::ReadOnly, OpenStatus::ReadOnly,
            "cannot write {subject} ({reason}); loaded it read-only, changes will not be saved" },
        { OpenEnd::CannotOpen, OpenStatus::Unavailable, "cannot open {subject} ({reason})" },
        { OpenEnd::CannotCreate, OpenStatus::Unavailable, "cannot create {subject} ({reason})" },
        { OpenEnd::CannotKeepAside, OpenStatus::Unavailable,
            "{subject} is not a usable store ({corruption}) and could not be moved aside ({reason})" },
        { OpenEnd::CannotKeepSideAside, OpenStatus::Unavailable,
            "{subject} is {corruption}, and could not be moved aside ({reason})" },
        { OpenEnd::NoNewStore, OpenStatus::Unavailable,
            "{subject} is not a usable store ({corruption}); kept it as {aside} but could not start a new one "
            "({reason})" },
    };
    static_assert(
        std::size(endings) == static_cast<std::size_t>(OpenEnd::NoNewStore) + 1 &&
            [] {
                for (std::size_t i = 0; i < std::size(endings); ++i) {
                    if (endings[i].end != static_cast<OpenEnd>(i)) return false;
                }
                return true;
            }(),
        "one row for each end, in the order of OpenEnd");
    return endings[static_cast<std::size_t>(end)];
}

namespace {

// The line of an ending with its fields filled in. The values are copied as they are, never read
// for fields themselves (a path may hold braces).
std::string Filled(std::string_view line, const std::vector<std::pair<std::string_view, std::string>>& fields)
{
    std::string out;
    while (!line.empty()) {
        const std::size_t open = line.find('{');
        out += line.substr(0, open);
        if (open == std::string_view::npos) break;
        const std::size_t close = line.find('}', open);
        assert(close != std::string_view::npos && "a field without its '}' in the table");
        const std::string_view name = line.substr(open + 1, close - open - 1);
        auto field = std::find_if(fields.begin(), fields.end(), [&](const auto& f) { return f.first == name; });
        assert(field != fields.end() && "a field the table does not know");
        if (field != fields.end()) out += field->second;
        line.remove_prefix(close + 1);
    }
    return out;
}

} // namespace

// Runs the opening's steps, then ends it as its row in the table says.
void SqlitePrefs::Open()
{
    OpenState state;
    const OpenEnding& ending = EndingOf(RunOpening(state));
    _status = ending.status;
    if (ending.line) {
        const std::string line = Filled(ending.line,
            { { "subject", Shown(state.subject) }, { "corruption", state.corruption }, { "aside", Shown(_keptAside) },
                { "reason", state.reason } });
        Report("Prefs: " + line
            + (_status == OpenStatus::Unavailable ? "; running with an empty store that is not saved" : ""));
    }
    if (ending.end != OpenEnd::ReadOnly) return;
    // Loaded but not writable (read-only file or folder). A read-only connection stays open so
    // that each write fails with SQLite's own reason.
    std::string message;
    for (bool immutable : { false, true }) {
        if (Connect(true, immutable).outcome == Outcome::Ok && PrepareStatements(message)) return;
        Close();
    }
}

// An existing file is checked and loaded before anything is written to it, so that nothing
// (journal mode, checkpoint, log recovery) touches a file that may have to be kept aside as it is:
// through the writable connection when the file was closed cleanly, else through a read-only
// connection first. Only a file that passed is set up for writing.
SqlitePrefs::OpenEnd SqlitePrefs::RunOpening(OpenState& state)
{
    std::error_code ec;
    fs::path absolute = fs::absolute(_file, ec);
    if (!ec) _file = absolute;
    state.subject = _file;
    fs::path folder = _file.parent_path();
    if (fs::create_directories(folder, ec)) SyncFolder(folder.parent_path());
    OpeningLock lock(folder);

    state.existing = Present(_file);
    // What is not a regular file can hold no store: it is kept aside as a corrupt file is, and
    // so is a log or journal beside a store that is not a regular file.
    if (std::string kind = NotRegularKind(_file); !kind.empty()) {
        state.corruption = kind + ", not a regular file";
        if (!KeepAside(state.reason)) return OpenEnd::CannotKeepAside;
        state.existing = false;
    }
    for (const char* suffix : { "-wal", "-shm", "-journal" }) {
        fs::path side = WithSuffix(_file, suffix);
        std::string kind = NotRegularKind(side);
        if (kind.empty()) continue;
        fs::path aside = FreeAsideName(side);
        if (!aside.empty()) fs::rename(side, aside, ec);
        if (aside.empty() || ec) {
            state.subject = side;
            state.corruption = kind + ", not a regular file";
            state.reason = aside.empty() ? std::string("no free name") : ec.message();
            return OpenEnd::CannotKeepSideAside;
        }
        SyncFolder(folder);
        // Not an end: the opening goes on with the store itself.
        Report("Prefs: " + Shown(side) + " is " + kind + ", not a regular file; kept it as " + Shown(aside));
    }
    if (state.existing) {
        // Closed cleanly (no log or journal beside it): reading the file writes nothing to it,
        // so one connection does. Otherwise (a crash, another process at work) a read-only
        // connection inspects it first, so that no log recovery or rollback touches it.
        Attempt inspected;
        if (!HasLogOrJournal()) {
            inspected = Connect(false, false);
            if (inspected.outcome == Outcome::Ok && sqlite3_db_readonly(_db, "main") == 1) {
                inspected = { Outcome::Inaccessible, "the file is read-only" };
            }
            if (inspected.outcome == Outcome::Ok) inspected = CheckAndLoad(state.blank);
            state.checkedWritable = inspected.outcome == Outcome::Ok;
            if (!state.checkedWritable) {
                Close();
                _cache.DeleteAll();
            }
        }
        if (!state.checkedWritable && inspected.outcome != Outcome::Corrupt)
            inspected = Inspect(state.blank, state.withoutLog);
        if (inspected.outcome == Outcome::Inaccessible) {
            state.reason = inspected.message;
            return OpenEnd::CannotOpen;
        }
        if (inspected.outcome == Outcome::Corrupt) {
            state.corruption = inspected.message;
            if (!KeepAside(state.reason)) return OpenEnd::CannotKeepAside;
            state.blank = true;
        }
    }

    if (!state.existing && state.corruption.empty() && CreateBeside()) {
        state.existing = true;
        state.madeBeside = true;
        state.blank = false;
    }
    if (!state.existing) {
        // The empty file is made here, so that what stops it (a read-only file system, a folder
        // that may not be written) is named as it is: SQLite would report its own read-only
        // retry instead ("No such file or directory").
        int fd = ::open(_file.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd < 0 && errno != EEXIST) {
            state.reason = std::strerror(errno);
            return OpenEnd::CannotCreate;
        }
        if (fd >= 0) ::close(fd); // an empty file is a new store
    }
    Attempt writable = state.checkedWritable ? Attempt {} : Connect(false, false);
    if (writable.outcome == Outcome::Ok && sqlite3_db_readonly(_db, "main") == 1) {
        writable = { Outcome::Inaccessible, "the file is read-only" };
    }
    if (writable.outcome == Outcome::Ok) writable = Configure();
    // What was read past the log may be behind the file's last commits: read it again properly.
    if (writable.outcome == Outcome::Ok && state.withoutLog && state.corruption.empty())
        writable = CheckAndLoad(state.blank);
    if (writable.outcome == Outcome::Ok && state.blank) writable = CreateSchema(state.blank);
    std::string message;
    if (writable.outcome == Outcome::Ok && !PrepareStatements(message)) writable = { Outcome::Inaccessible, message };
    if (writable.outcome == Outcome::Ok) {
        if (!state.corruption.empty()) return OpenEnd::ReplacedCorrupt;
        return state.existing && !state.blank && !state.madeBeside ? OpenEnd::Opened : OpenEnd::Created;
    }
    Close();
    state.reason = writable.message;
    if (!state.corruption.empty()) return OpenEnd::NoNewStore;
    if (!state.existing) return OpenEnd::CannotCreate;
    return OpenEnd::ReadOnly;
}

// Checks and loads an existing file read-only. A read-only folder may not allow the shared
// memory file of the log; then the file is read as it stands (immutable), without its log.
SqlitePrefs::Attempt SqlitePrefs::Inspect(bool& blank, bool& withoutLog)
{
    Attempt attempt;
    for (bool immutable : { false, true }) {
        withoutLog = immutable;
        attempt = Connect(true, immutable);
        if (attempt.outcome == Outcome::Ok) attempt = CheckAndLoad(blank);
        Close();
        if (attempt.outcome != Outcome::Inaccessible) break;
    }
    if (attempt.outcome != Outcome::Ok) _cache.DeleteAll();
    return attempt;
}

SqlitePrefs::Attempt SqlitePrefs::Connect(bool readOnly, bool immutable)
{
    int flags = SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX
        | (readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    std::string uri = UriFor(_file, readOnly, immutable);
    int rc = sqlite3_open_v2(uri.c_str(), &_db, flags, nullptr);
    if (rc != SQLITE_OK) {
        Attempt failure = Failure(rc);
        Close();
        return failure;
    }
    sqlite3_extended_result_codes(_db, 1);
    sqlite3_busy_timeout(_db, BusyTimeoutMs);
    return {};
}

// The writable connection's settings; the first write of a file not yet in WAL mode.
SqlitePrefs::Attempt SqlitePrefs::Configure()
{
    Attempt attempt = Run("PRAGMA journal_mode=WAL");
    if (attempt.outcome == Outcome::Ok) attempt = Run("PRAGMA synchronous=FULL");
    return attempt;
}

bool SqlitePrefs::HasLogOrJournal() const
{
    std::error_code ec;
    for (const char* suffix : { "-wal", "-journal" }) {
        if (fs::symlink_status(WithSuffix(_file, suffix), ec).type() != fs::file_type::not_found) return true;
    }
    return false;
}

// All of it reads one snapshot, so that a creation another process commits meanwhile is seen
// whole or not at all, never as a half-made store.
SqlitePrefs::Attempt SqlitePrefs::CheckAndLoad(bool& blank)
{
    Attempt attempt = Run("BEGIN");
    if (attempt.outcome != Outcome::Ok) return attempt;
    attempt = CheckAndLoadInTransaction(blank);
    if (!sqlite3_get_autocommit(_db)) sqlite3_exec(_db, "COMMIT", nullptr, nullptr, nullptr);
    return attempt;
}

SqlitePrefs::Attempt SqlitePrefs::CheckAndLoadInTransaction(bool& blank)
{
    std::vector<std::string> rows;
    Attempt attempt = Run("PRAGMA integrity_check", &rows);
    if (attempt.outcome != Outcome::Ok) return attempt;
    if (rows.size() != 1 || rows[0] != "ok") {
        return { Outcome::Corrupt, "integrity check failed: " + (rows.empty() ? std::string("no result") : rows[0]) };
    }
    if ((attempt = Run("PRAGMA user_version", &rows)).outcome != Outcome::Ok) return attempt;
    std::string version = rows.empty() ? "0" : rows[0];
    if ((attempt = Run("SELECT count(*) FROM sqlite_schema", &rows)).outcome != Outcome::Ok) return attempt;
    blank = !rows.empty() && rows[0] == "0" && version == "0";
    if (blank) {
        // A new file, or one whose creation was cut short before its first commit.
        _cache.DeleteAll();
        return {};
    }
    if (version != std::to_string(SchemaVersion)) {
        return { Outcome::Corrupt, "wrong schema: version " + version };
    }
    // Exactly our one table, as we create it: no other tables, indexes, views or triggers.
    attempt = Run("SELECT group_concat(type || ':' || name || ':' || sql, '|') FROM sqlite_schema", &rows);
    if (attempt.outcome != Outcome::Ok) return attempt;
    if (rows.empty() || rows[0] != std::string("table:prefs:") + SchemaSql) {
        return { Outcome::Corrupt, "wrong schema: not a single prefs table of key and value" };
    }

    sqlite3_stmt* select = nullptr;
    int rc = sqlite3_prepare_v2(_db, "SELECT key, value FROM prefs", -1, &select, nullptr);
    if (rc != SQLITE_OK) return Failure(rc);
    MemoryPrefs loaded;
    while ((rc = sqlite3_step(select)) == SQLITE_ROW) {
        if (sqlite3_column_type(select, 0) != SQLITE_TEXT) {
            attempt = { Outcome::Corrupt, "a key that is not text" };
            break;
        }
        std::string key(reinterpret_cast<const char*>(sqlite3_column_text(select, 0)),
            static_cast<size_t>(sqlite3_column_bytes(select, 0)));
        std::optional<PrefsValue> value;
        switch (sqlite3_column_type(select, 1)) {
        case SQLITE_INTEGER: {
            sqlite3_int64 i = sqlite3_column_int64(select, 1);
            if (i >= std::numeric_limits<std::int32_t>::min() && i <= std::numeric_limits<std::int32_t>::max()) {
                value = static_cast<std::int32_t>(i);
            }
            break;
        }
        case SQLITE_FLOAT: {
            double d = sqlite3_column_double(select, 1);
            if (std::isfinite(d) && d >= -FLT_MAX && d <= FLT_MAX) value = static_cast<float>(d);
            break;
        }
        case SQLITE_TEXT:
            value = std::string(reinterpret_cast<const char*>(sqlite3_column_text(select, 1)),
                static_cast<size_t>(sqlite3_column_bytes(select, 1)));
            break;
        default:
            break;
        }
        if (!value) {
            attempt = { Outcome::Corrupt, "no integer, float or text under " + PrefsText::Quote(key) };
            break;
        }
        loaded.Set(key, *value);
    }
    if (attempt.outcome == Outcome::Ok && rc != SQLITE_DONE) attempt = Failure(rc);
    sqlite3_finalize(select);
    if (attempt.outcome == Outcome::Ok) _cache = std::move(loaded);
    return attempt;
}

// Creates the table unless another process did since the file was checked: then that store is
// checked and loaded as it is, never created over.
SqlitePrefs::Attempt SqlitePrefs::CreateSchema(bool& blank)
{
    Attempt attempt = Run("BEGIN IMMEDIATE");
    if (attempt.outcome != Outcome::Ok) return attempt;
    std::vector<std::string> rows;
    if ((attempt = Run("SELECT count(*) FROM sqlite_schema", &rows)).outcome != Outcome::Ok
        || (rows.size() == 1 && rows[0] != "0")) {
        sqlite3_exec(_db, "ROLLBACK", nullptr, nullptr, nullptr);
        return attempt.outcome == Outcome::Ok ? CheckAndLoad(blank) : attempt;
    }
    std::string version = "PRAGMA user_version = " + std::to_string(SchemaVersion);
    if ((attempt = Run(SchemaSql)).outcome == Outcome::Ok && (attempt = Run(version.c_str())).outcome == Outcome::Ok
        && (attempt = Run("COMMIT")).outcome == Outcome::Ok) {
        SyncFolder(_file.parent_path());
        return attempt;
    }
    if (!sqlite3_get_autocommit(_db)) sqlite3_exec(_db, "ROLLBACK", nullptr, nullptr, nullptr);
    return attempt;
}

// A new store made whole in a file beside its name, unsynced step by step, then synced once and
// linked into place where nothing is: the name shows no store or a complete empty one, already in
// WAL mode, at the cost of two syncs instead of one for every step of a creation in place. False
// (and nothing left behind) where any of it fails; the creation in place then runs as before and
// names what stops it.
bool SqlitePrefs::CreateBeside()
{
    const fs::path making = WithSuffix(_file, ".new");
    std::error_code ec;
    auto clear = [&] {
        for (const char* suffix : { "", "-wal", "-shm", "-journal" })
            fs::remove(WithSuffix(making, suffix), ec);
    };
    clear(); // what a creation cut short left (the opening lock is held)
    sqlite3* db = nullptr;
    const std::string script = std::string("PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF; BEGIN; ") + SchemaSql
        + "; PRAGMA user_version = " + std::to_string(SchemaVersion) + "; COMMIT; PRAGMA journal_mode=WAL;";
    bool made = sqlite3_open_v2(
                    making.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr)
            == SQLITE_OK
        && sqlite3_exec(db, script.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
    made = sqlite3_close(db) == SQLITE_OK && made;
    if (made) {
        const int fd = ::open(making.c_str(), O_RDONLY | O_CLOEXEC);
        made = fd >= 0 && ::fsync(fd) == 0;
        if (fd >= 0) ::close(fd);
    }
    // Never over a store another process made meanwhile: a link is refused where a name exists.
    made = made && ::link(making.c_str(), _file.c_str()) == 0;
    if (made) fs::remove(making, ec);
    if (!made) {
        clear();
        return false;
    }
    SyncFolder(_file.parent_path());
    return true;
}

bool SqlitePrefs::PrepareStatements(std::string& message)
{
    const struct {
        sqlite3_stmt** statement;
        const char* sql;
    } all[] = {
        { &_upsert,
            "INSERT INTO prefs(key, value) VALUES(?1, ?2) "
            "ON CONFLICT(key) DO UPDATE SET value = excluded.value" },
        { &_delete, "DELETE FROM prefs WHERE key = ?1" },
        { &_deleteAll, "DELETE FROM prefs" },
    };
    for (const auto& s : all) {
        int rc = sqlite3_prepare_v3(_db, s.sql, -1, SQLITE_PREPARE_PERSISTENT, s.statement, nullptr);
        if (rc != SQLITE_OK) {
            message = ErrorText();
            return false;
        }
    }
    return true;
}

// Renames the file (with its WAL, shared-memory and journal files, so that a new store never
// picks up the old one's log) to the first free "<file>.corrupt-N".
bool SqlitePrefs::KeepAside(std::string& message)
{
    std::error_code ec;
    fs::path aside = FreeAsideName(_file);
    if (aside.empty()) {
        message = "no free name";
        return false;
    }
    fs::rename(_file, aside, ec);
    if (ec) {
        message = ec.message();
        return false;
    }
    for (const char* suffix : { "-wal", "-shm", "-journal" }) {
        fs::path side = WithSuffix(_file, suffix);
        if (!Present(side)) continue;
        fs::rename(side, WithSuffix(aside, suffix), ec);
        if (ec) fs::remove(side, ec);
        if (ec) {
            message = "cannot move " + Shown(side) + ": " + ec.message();
            fs::rename(aside, _file, ec);
            return false;
        }
    }
    SyncFolder(_file.parent_path());
    _keptAside = aside;
    return true;
}

void SqlitePrefs::Close()
{
    for (sqlite3_stmt** s : { &_upsert, &_delete, &_deleteAll }) {
        sqlite3_finalize(*s);
        *s = nullptr;
    }
    if (_db) sqlite3_close(_db);
    _db = nullptr;
}

} // namespace quill
