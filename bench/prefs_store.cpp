// Preference store latency: PrefsStore writes next to a raw SQLite upsert with the same settings
// (WAL, synchronous FULL, kept prepared statement) in the same run, and PrefsStore reads.
// Goals: a PrefsStore write within 1.25x of the raw upsert; a read under 100 ns.
// Files go to $QUILL_BENCH_DIR, else $TMPDIR, else /tmp: point it at the disk that holds the
// app's data folder, since a memory file system syncs for free and flatters every write figure.
#include "host/desktop/SqlitePrefs.h"
#include "platform/log/Log.h"
#include "platform/prefs/PrefsStore.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sqlite3.h>
#include <string>
#include <sys/vfs.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr double WriteGoal = 1.25; // PrefsStore write / raw upsert
constexpr double ReadGoalNs = 100.0;
constexpr int KeyCount = 50; // about what the app keeps

// Every benchmark builds its file paths from this one shared path, so main assigns it before any
// benchmark runs.
fs::path& Folder()
{
    static fs::path folder;
    return folder;
}

const std::vector<std::string>& Keys()
{
    // Built once on the first call; later calls inside timed loops only hand back a reference. The
    // trailing index keeps the names distinct: i = 9 gives sound_2_9, while i = 2 gives sound_2_2.
    static const std::vector<std::string> keys = [] {
        std::vector<std::string> k;
        for (int i = 0; i < KeyCount; ++i)
            k.push_back("sound_" + std::to_string(i % 7) + "_" + std::to_string(i));
        return k;
    }();
    return keys;
}

std::string FileSystemName(const fs::path& folder)
{
    struct statfs info { };
    // The name is only a label for the printed header, so a failed query yields a placeholder and
    // the run goes on.
    if (statfs(folder.c_str(), &info) != 0) return "unknown file system";
    // f_type is a signed type on some platforms; the cast lets a constant with its top bit set,
    // such as 0x9123683E, still match there.
    switch (static_cast<unsigned long>(info.f_type)) {
    case 0xEF53:
        return "ext2/3/4";
    case 0x01021994:
        return "tmpfs (memory: write figures are not those of a disk)";
    case 0x58465342:
        return "xfs";
    case 0x9123683E:
        return "btrfs";
    case 0x794C7630:
        return "overlayfs";
    default: {
        // The text before the digits takes 14 characters and a 64-bit value at most 16, so 31
        // bytes with the terminator fit.
        char buf[48];
        std::snprintf(buf, sizeof buf, "file system 0x%lx", static_cast<unsigned long>(info.f_type));
        return buf;
    }
    }
}

// The baseline: what the store's write costs with nothing of ours around it.
class RawUpsert {
public:
    explicit RawUpsert(const fs::path& file)
    {
        // The library may call a benchmark function several times while it settles on an iteration
        // count. CREATE TABLE fails if the table exists, so the previous call's file must go
        // first.
        fs::remove(file);
        // NOMUTEX drops the connection's own lock, so only one thread at a time may use _db.
        sqlite3_open_v2(file.c_str(), &_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
        sqlite3_exec(_db,
            "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL;"
            "CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, value NOT NULL) WITHOUT ROWID",
            nullptr, nullptr, nullptr);
        // The table starts empty: writes 0 to 49 insert their keys, and from write 50 on the
        // conflict branch updates them.
        sqlite3_prepare_v3(_db,
            "INSERT INTO prefs(key, value) VALUES(?1, ?2) ON CONFLICT(key) DO UPDATE SET value = excluded.value", -1,
            SQLITE_PREPARE_PERSISTENT, &_upsert, nullptr);
    }
    ~RawUpsert()
    {
        // The statement goes first, since sqlite3_close refuses to close a connection that still
        // has an unfinalized one.
        sqlite3_finalize(_upsert);
        sqlite3_close(_db);
    }
    bool Write(const std::string& key, int value)
    {
        // SQLITE_STATIC makes SQLite read the key's bytes in place without a copy, so they must
        // stay unchanged until the step below is over.
        sqlite3_bind_text(_upsert, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
        sqlite3_bind_int(_upsert, 2, value);
        bool ok = sqlite3_step(_upsert) == SQLITE_DONE;
        // A statement that has been stepped must be reset before it takes new bindings, or the
        // next Write could not bind its key.
        sqlite3_reset(_upsert);
        return ok;
    }

private:
    sqlite3* _db = nullptr;
    sqlite3_stmt* _upsert = nullptr;
};

void UseStore(const std::string& name)
{
    fs::path file = Folder() / name;
    // The write-ahead log and shared-memory files belong to the old database and go with it,
    // before the new store opens.
    for (const char* suffix : { "", "-wal", "-shm" })
        fs::remove(file.string() + suffix);
    // The store stays installed after this function returns; each caller ends its use with
    // Use(nullptr).
    quill::PrefsStore::Use(std::make_unique<quill::SqlitePrefs>(file));
    // Seeding every key means that timed writes replace existing entries and reads of Keys() find
    // one.
    for (int i = 0; i < KeyCount; ++i)
        quill::PrefsStore::SetInt(Keys()[i], 0);
}

void RawSqliteUpsert(benchmark::State& state)
{
    RawUpsert raw(Folder() / "raw.sqlite3");
    int i = 0;
    for (auto _ : state) {
        // Writing i gives a key a new value on each pass: key 3 receives 3, then 53, then 103.
        if (!raw.Write(Keys()[i % KeyCount], i)) state.SkipWithError("raw upsert failed");
        ++i;
    }
}

void PrefsStoreSetInt(benchmark::State& state)
{
    UseStore("store.sqlite3");
    int i = 0;
    for (auto _ : state) {
        if (!quill::PrefsStore::SetInt(Keys()[i % KeyCount], i)) state.SkipWithError("SetInt failed");
        ++i;
    }
    quill::PrefsStore::Use(nullptr);
}

// Both writes in one loop, one after the other, so that both see the same disk at the same
// moment; the ratio of their sums is the figure held against the goal.
void WriteRatioInterleaved(benchmark::State& state)
{
    using Clock = std::chrono::steady_clock;
    RawUpsert raw(Folder() / "raw-pair.sqlite3");
    UseStore("store-pair.sqlite3");
    Clock::duration rawTime {}, storeTime {};
    int i = 0;
    for (auto _ : state) {
        // The key is looked up before t0, so neither sum includes it. The middle reading t1 both
        // ends the raw write and starts the store's.
        const std::string& key = Keys()[i % KeyCount];
        auto t0 = Clock::now();
        raw.Write(key, i);
        auto t1 = Clock::now();
        quill::PrefsStore::SetInt(key, i);
        auto t2 = Clock::now();
        rawTime += t1 - t0;
        storeTime += t2 - t1;
        ++i;
    }
    quill::PrefsStore::Use(nullptr);
    // The floor of 1 avoids dividing by zero. A total of 30 ms over 1000 rounds gives 30 us.
    double rawUs = std::chrono::duration<double, std::micro>(rawTime).count() / std::max(i, 1);
    double storeUs = std::chrono::duration<double, std::micro>(storeTime).count() / std::max(i, 1);
    state.counters["raw_us"] = rawUs;
    state.counters["store_us"] = storeUs;
    // A ratio of 0 means there was no usable baseline, and main then prints no verdict.
    state.counters["ratio"] = rawUs > 0 ? storeUs / rawUs : 0;
}

void PrefsStoreGetInt(benchmark::State& state)
{
    UseStore("read.sqlite3");
    int i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(quill::PrefsStore::GetInt(Keys()[i % KeyCount]));
        ++i;
    }
    quill::PrefsStore::Use(nullptr);
}

void PrefsStoreGetIntAbsent(benchmark::State& state)
{
    UseStore("read-absent.sqlite3");
    // Made outside the loop so that building the string is not timed; no name in Keys() has this
    // form.
    const std::string absent = "sound_squeak_99";
    for (auto _ : state)
        benchmark::DoNotOptimize(quill::PrefsStore::GetInt(absent, 1));
    quill::PrefsStore::Use(nullptr);
}

void SqlitePrefsOpenAndLoad(benchmark::State& state)
{
    UseStore("open.sqlite3");
    // The seeded store is closed before timing starts. Each round then covers opening the 50-key
    // file, reading the entry count and destroying the object.
    quill::PrefsStore::Use(nullptr);
    for (auto _ : state) {
        quill::SqlitePrefs prefs(Folder() / "open.sqlite3");
        benchmark::DoNotOptimize(prefs.Entries().size());
    }
}

// MinTime becomes part of the reported name, as in RawSqliteUpsert/min_time:1.000. Main looks
// results up by that full name, so a changed time must be changed there too.
BENCHMARK(RawSqliteUpsert)->Unit(benchmark::kMicrosecond)->MinTime(1.0);
BENCHMARK(PrefsStoreSetInt)->Unit(benchmark::kMicrosecond)->MinTime(1.0);
BENCHMARK(WriteRatioInterleaved)->Unit(benchmark::kMicrosecond)->MinTime(2.0);
BENCHMARK(PrefsStoreGetInt);
BENCHMARK(PrefsStoreGetIntAbsent);
BENCHMARK(SqlitePrefsOpenAndLoad)->Unit(benchmark::kMicrosecond);

// Prints like the ordinary console reporter but also keeps a copy of each run by name, so that
// main can compare benchmarks after they finish.
class Collector : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs)
            results[run.benchmark_name()] = run;
        ConsoleReporter::ReportRuns(runs);
    }
    double Ns(const std::string& name) const
    {
        auto it = results.find(name);
        // A benchmark left out by a command-line filter has no entry; -1 fails main's checks for a
        // positive figure.
        if (it == results.end()) return -1;
        // The time comes in the run's own unit: 30 from a microsecond run becomes 30000 ns.
        // Anything else is taken as nanoseconds, so a benchmark registered in another unit needs
        // its own factor here.
        return it->second.GetAdjustedRealTime() * (it->second.time_unit == benchmark::kMicrosecond ? 1000.0 : 1.0);
    }
    double Counter(const std::string& name, const std::string& counter) const
    {
        auto it = results.find(name);
        if (it == results.end()) return -1;
        auto c = it->second.counters.find(counter);
        return c == it->second.counters.end() ? -1 : static_cast<double>(c->second);
    }
    std::map<std::string, Run> results;
};

} // namespace

int main(int argc, char** argv)
{
    const char* chosen = std::getenv("QUILL_BENCH_DIR");
    // A variable that is set but empty counts as unset.
    if (!chosen || !*chosen) chosen = std::getenv("TMPDIR");
    fs::path base = chosen && *chosen ? chosen : "/tmp";
    std::string pattern = (base / "quill-prefs-bench-XXXXXX").string();
    // mkdtemp replaces the six X characters in place, so it needs a writable string, which then
    // holds the real folder name.
    if (!mkdtemp(pattern.data())) {
        std::fprintf(stderr, "prefs_store: cannot make a folder under %s\n", base.c_str());
        return 1;
    }
    Folder() = pattern;
    quill::Log::SetEchoToStderr(true);
    std::printf("prefs_store: files in %s (%s)\n", Folder().c_str(), FileSystemName(Folder()).c_str());

    benchmark::Initialize(&argc, argv);
    Collector collector;
    benchmark::RunSpecifiedBenchmarks(&collector);
    benchmark::Shutdown();

    double rawNs = collector.Ns("RawSqliteUpsert/min_time:1.000");
    double storeNs = collector.Ns("PrefsStoreSetInt/min_time:1.000");
    double ratio = collector.Counter("WriteRatioInterleaved/min_time:2.000", "ratio");
    double pairRaw = collector.Counter("WriteRatioInterleaved/min_time:2.000", "raw_us");
    double pairStore = collector.Counter("WriteRatioInterleaved/min_time:2.000", "store_us");
    double readNs = collector.Ns("PrefsStoreGetInt");
    double absentNs = collector.Ns("PrefsStoreGetIntAbsent");
    // Ns returns nanoseconds, hence the division; a missing run gives -0.001 and is still skipped
    // below.
    double openUs = collector.Ns("SqlitePrefsOpenAndLoad") / 1000.0;
    if (rawNs > 0 && storeNs > 0) {
        std::printf("write, separate runs: PrefsStore %.1f us, raw SQLite upsert %.1f us: %.2fx\n", storeNs / 1000.0,
            rawNs / 1000.0, storeNs / rawNs);
    }
    if (ratio > 0) {
        std::printf("write, interleaved:   PrefsStore %.1f us, raw SQLite upsert %.1f us: %.2fx (goal <= %.2fx): %s\n",
            pairStore, pairRaw, ratio, WriteGoal, ratio <= WriteGoal ? "met" : "NOT met");
    }
    if (readNs > 0) {
        std::printf("read: PrefsStore::GetInt %.1f ns present, %.1f ns absent (goal < %.0f ns): %s\n", readNs, absentNs,
            ReadGoalNs, readNs < ReadGoalNs && absentNs < ReadGoalNs ? "met" : "NOT met");
    }
    if (openUs > 0) std::printf("open and load %d keys: %.0f us\n", KeyCount, openUs);

    std::error_code ec;
    // The error_code overload keeps a failed clean-up from throwing. The exit code stays 0 even
    // when a goal is not met; only the printed lines tell.
    fs::remove_all(Folder(), ec);
    return 0;
}
