// A writer killed with SIGKILL at random moments never loses a write it acknowledged, and the
// file it leaves always passes SQLite's integrity check. The moments are counted from the
// writer's own progress (a random number of acknowledged writes, then a random delay), so a busy
// machine that is slow to run the writer still kills it at every stage, opening included.
#include "host/desktop/SqlitePrefs.h"
#include "platform/prefs/PrefsTestSupport.h"
#include "support/TempFolder.h"

#include <csignal>
#include <gtest/gtest.h>
#include <poll.h>
#include <random>
#include <set>
#include <sqlite3.h>
#include <vector>

using namespace quill;
namespace fs = std::filesystem;

namespace {

// The child: unlocks "sound_<round>_<i>" one after the other, then moves "progress" on, and
// reports i on the pipe once both setters have returned.
[[noreturn]] void Writer(const fs::path& file, int round, int ackFd)
{
    SqlitePrefs prefs(file);
    for (std::int32_t i = 0;; ++i) {
        if (!prefs.Set("sound_" + std::to_string(round) + "_" + std::to_string(i), std::int32_t(1))) ::_exit(3);
        if (!prefs.Set("progress", round * 1000000 + i)) ::_exit(3);
        if (::write(ackFd, &i, sizeof i) != sizeof i) ::_exit(4);
    }
}

// The next acknowledgement on the pipe; false at its end, or after a minute without one.
bool ReadAck(int fd, std::int32_t& i)
{
    pollfd p { fd, POLLIN, 0 };
    return ::poll(&p, 1, 60000) == 1 && ::read(fd, &i, sizeof i) == sizeof i;
}

std::string IntegrityCheck(const fs::path& file)
{
    sqlite3* db = nullptr;
    std::string result = "cannot open";
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &s, nullptr) == SQLITE_OK
            && sqlite3_step(s) == SQLITE_ROW) {
            result = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
        } else {
            result = sqlite3_errmsg(db);
        }
        sqlite3_finalize(s);
    }
    sqlite3_close(db);
    return result;
}

TEST(SqlitePrefsCrash, AcknowledgedWritesSurviveSigkill)
{
    quilltest::TempFolder dir;
    const fs::path file = dir / "prefs.sqlite3";
    const unsigned seed = std::random_device {}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> delayUs(0, 20000);
    std::uniform_int_distribution<int> acksBeforeKill(0, 3);
    std::set<std::string> acknowledged;
    int killedWhileOpening = 0;
    size_t awaited = 0;

    for (int round = 0; round < 200; ++round) {
        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::close(fds[0]);
            Writer(file, round, fds[1]);
        }
        ::close(fds[1]);
        std::int32_t last = -1;
        std::int32_t i = 0;
        auto take = [&] {
            acknowledged.insert("sound_" + std::to_string(round) + "_" + std::to_string(i));
            last = i;
        };
        for (int n = acksBeforeKill(random); n > 0; --n, ++awaited) {
            if (!ReadAck(fds[0], i)) {
                ::kill(pid, SIGKILL);
                ::waitpid(pid, nullptr, 0);
                ::close(fds[0]);
                FAIL() << "round " << round << ": the writer acknowledged nothing for a minute";
            }
            take();
        }
        ::usleep(static_cast<useconds_t>(delayUs(random)));
        ::kill(pid, SIGKILL);
        int status = 0;
        ::waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
            << "the writer stopped by itself, status " << status;

        while (::read(fds[0], &i, sizeof i) == sizeof i)
            take();
        ::close(fds[0]);
        if (last < 0) ++killedWhileOpening;

        // A writer killed before it wrote anything may not have made the file yet.
        if (fs::exists(file)) {
            ASSERT_EQ(IntegrityCheck(file), "ok") << "round " << round;
        } else {
            ASSERT_TRUE(acknowledged.empty()) << "round " << round << ": the file is gone";
        }
        SqlitePrefs prefs(file);
        ASSERT_TRUE(
            prefs.Status() == SqlitePrefs::OpenStatus::Opened || prefs.Status() == SqlitePrefs::OpenStatus::Created)
            << "round " << round << ", status " << static_cast<int>(prefs.Status());
        for (const std::string& key : acknowledged) {
            const PrefsValue* v = prefs.Find(key);
            ASSERT_TRUE(v && *v == PrefsValue(std::int32_t(1))) << key << " lost in round " << round;
        }
        if (last >= 0) {
            const PrefsValue* progress = prefs.Find("progress");
            ASSERT_TRUE(progress && std::get<std::int32_t>(*progress) >= round * 1000000 + last) << "round " << round;
        }
    }
    RecordProperty("acknowledged", static_cast<int>(acknowledged.size()));
    RecordProperty("awaited", static_cast<int>(awaited));
    RecordProperty("killedWhileOpening", killedWhileOpening);
}

// Several processes open a store in a fresh folder at the same moment, as two `prefs set` or the
// app and a `prefs set` may: every write that returned true is in the file afterwards, nothing is
// kept aside, and no writer is left unable to write.
TEST(SqlitePrefsCrash, ConcurrentCreatorsLoseNothing)
{
    quilltest::TempFolder dir;
    int lost = 0;
    int failed = 0;
    for (int writers : { 2, 4 }) {
        const int rounds = writers == 2 ? 100 : 50;
        for (int round = 0; round < rounds; ++round) {
            const fs::path folder = dir / ("w" + std::to_string(writers) + "-" + std::to_string(round));
            const fs::path file = folder / "prefs.sqlite3";
            int start[2];
            ASSERT_EQ(::pipe(start), 0);
            std::vector<pid_t> children;
            for (int w = 0; w < writers; ++w) {
                pid_t pid = ::fork();
                ASSERT_GE(pid, 0);
                if (pid == 0) {
                    ::close(start[1]);
                    char go;
                    if (::read(start[0], &go, 1) != 0) ::_exit(5); // all start when the pipe closes
                    SqlitePrefs prefs(file);
                    ::_exit(prefs.Set("key_" + std::to_string(w), std::int32_t(w)) ? 0 : 3);
                }
                children.push_back(pid);
            }
            ::close(start[0]);
            ::close(start[1]);
            std::vector<bool> acknowledged;
            for (pid_t pid : children) {
                int status = 0;
                ::waitpid(pid, &status, 0);
                acknowledged.push_back(WIFEXITED(status) && WEXITSTATUS(status) == 0);
                if (!acknowledged.back()) ++failed;
            }
            SqlitePrefs prefs(file);
            ASSERT_EQ(prefs.Status(), SqlitePrefs::OpenStatus::Opened) << "round " << round;
            for (int w = 0; w < writers; ++w) {
                const PrefsValue* v = prefs.Find("key_" + std::to_string(w));
                if (acknowledged[w] && !(v && *v == PrefsValue(std::int32_t(w)))) ++lost;
            }
            for (const auto& entry : fs::directory_iterator(folder)) {
                ASSERT_EQ(entry.path().filename().string().find(".corrupt"), std::string::npos)
                    << entry.path() << " kept aside in round " << round << " of " << writers;
            }
        }
    }
    EXPECT_EQ(lost, 0) << "acknowledged values lost";
    EXPECT_EQ(failed, 0) << "writers that could not write";
}

} // namespace

namespace {

// The app keeps its store open and writes while `prefs set` runs in other processes: each of
// them waits for the busy file, and every write that returned true, the app's and theirs, is
// in the file afterwards. The processes are real, so their pace is the wall clock's.
TEST(SqlitePrefsCrash, WritersBesideAnOpenStoreLoseNothing)
{
    quilltest::TempFolder dir;
    const fs::path file = dir / "prefs.sqlite3";
    SqlitePrefs app(file);
    ASSERT_EQ(app.Status(), SqlitePrefs::OpenStatus::Created);
    std::set<std::string> acknowledged;
    int appWrites = 0;
    for (int round = 0; round < 10; ++round) {
        std::vector<pid_t> children;
        for (int w = 0; w < 3; ++w) {
            pid_t pid = ::fork();
            ASSERT_GE(pid, 0);
            if (pid == 0) {
                SqlitePrefs prefs(file);
                ::_exit(prefs.Set("cmd_" + std::to_string(round) + "_" + std::to_string(w), std::int32_t(1)) ? 0 : 3);
            }
            children.push_back(pid);
        }
        for (pid_t pid : children) {
            int status = 0;
            while (::waitpid(pid, &status, WNOHANG) == 0) {
                const std::string key = "app_" + std::to_string(appWrites++);
                if (app.Set(key, std::int32_t(1))) acknowledged.insert(key);
                ::usleep(1000); // an app writes on taps, not back to back: a writer that never
                                // lets go would starve the others, whose wait is bounded
            }
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a writer failed in round " << round;
        }
        for (int w = 0; w < 3; ++w)
            acknowledged.insert("cmd_" + std::to_string(round) + "_" + std::to_string(w));
    }
    SqlitePrefs reopened(file);
    EXPECT_EQ(reopened.Status(), SqlitePrefs::OpenStatus::Opened);
    for (const std::string& key : acknowledged)
        EXPECT_NE(reopened.Find(key), nullptr) << key << " lost";
    EXPECT_FALSE(fs::exists(file.string() + ".corrupt-1"));
}

} // namespace
