// The quillmere program as a new user meets it: started as a process with its own environment,
// stopped by signals, on a display that does not answer, and headless with nothing to run.
#include "support/TempFolder.h"

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

// Runs the built program as a child process and checks its exit code and what it writes. Child
// starts it in its constructor, without the display settings of the machine, and gathers its
// standard error from a pipe into one string that WaitForText and Wait both add to. A test sends a
// signal only after a file or a line has shown that the child is up. Wait collects the child's
// exit status; a child nobody waited for is killed by the destructor. POSIX leaves it to the
// program to declare environ.
extern char** environ;

namespace fs = std::filesystem;

namespace {

// A child quillmere with its standard error on a pipe; the display variables are removed from
// its environment and `env` added ("NAME=value").
class Child {
public:
    // If the pipe or the start fails, the process id stays -1 and Started tells the test. Standard
    // output goes to outFile, or to /dev/null when none is named.
    Child(std::vector<std::string> args, const std::vector<std::string>& env = {}, const std::string& outFile = "")
    {
        int fds[2];
        if (::pipe(fds) != 0) return;
        std::vector<std::string> vars;
        for (char** e = environ; *e; ++e) {
            const std::string v(*e);
            if (v.starts_with("DISPLAY=") || v.starts_with("WAYLAND_DISPLAY=") || v.starts_with("SDL_VIDEODRIVER="))
                continue;
            vars.push_back(v);
        }
        // Added after the removal above, so a test can set a DISPLAY of its own.
        vars.insert(vars.end(), env.begin(), env.end());
        args.insert(args.begin(), QUILL_HOST_PROGRAM);
        // These point into the strings of args and vars, so neither list may change from here
        // until the child is started. Both arrays have to end with a null pointer.
        std::vector<char*> argv, envp;
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        for (std::string& v : vars)
            envp.push_back(v.data());
        envp.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // The actions run in the child in the order they are added: the pipe's write end becomes
        // standard error, standard output is opened, and the read end, which only the parent uses,
        // is closed.
        posix_spawn_file_actions_adddup2(&actions, fds[1], 2);
        posix_spawn_file_actions_addopen(
            &actions, 1, outFile.empty() ? "/dev/null" : outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        // Signals at their defaults, whatever the test runner inherited (a background job
        // ignores SIGINT).
        posix_spawnattr_t attr;
        posix_spawnattr_init(&attr);
        sigset_t defaults;
        sigemptyset(&defaults);
        sigaddset(&defaults, SIGINT);
        sigaddset(&defaults, SIGTERM);
        posix_spawnattr_setsigdefault(&attr, &defaults);
        // Without this flag the set of signals given above is ignored.
        posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF);
        if (posix_spawn(&_pid, QUILL_HOST_PROGRAM, &actions, &attr, argv.data(), envp.data()) != 0) _pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attr);
        ::close(fds[1]);
        // The parent's write end is closed by now. Were it still open, reading would never reach
        // the end of the pipe, and Wait would hang after the child is gone.
        _err = fds[0];
    }
    ~Child()
    {
        if (_pid > 0) {
            ::kill(_pid, SIGKILL);
            ::waitpid(_pid, nullptr, 0);
        }
        if (_err >= 0) ::close(_err);
    }
    bool Started() const { return _pid > 0; }

    // Reads standard error until it holds `text` (true) or the child closes it (false).
    bool WaitForText(const std::string& text)
    {
        // The whole text is searched again after each read, so a match split between two reads is
        // still found.
        while (_stderr.find(text) == std::string::npos) {
            if (!ReadSome()) return false;
        }
        return true;
    }
    // Exit code, or 1000 + the signal that killed it.
    int Wait()
    {
        // Emptied before waiting: a child that fills the pipe blocks in its write and would never
        // exit.
        while (ReadSome()) { }
        int status = 0;
        ::waitpid(_pid, &status, 0);
        // Keeps the destructor from killing a process id that may by then belong to another
        // process.
        _pid = -1;
        // A child that catches SIGINT and exits with 130 gives 130; one killed by SIGINT, signal
        // 2, gives 1002. The tests can so tell an orderly stop from a kill.
        return WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
    }
    void Signal(int signal) { ::kill(_pid, signal); }
    const std::string& Stderr() const { return _stderr; }

private:
    bool ReadSome()
    {
        char buffer[4096];
        const ssize_t n = ::read(_err, buffer, sizeof buffer);
        // 0 is the end of the pipe and a negative count an error; both end the reading.
        if (n <= 0) return false;
        _stderr.append(buffer, static_cast<size_t>(n));
        return true;
    }

    pid_t _pid = -1;
    int _err = -1;
    std::string _stderr;
};

} // namespace

TEST(HostProcess, ASignalStopsAScriptRunWithItsExitCodeAndOneLine)
{
    struct Case {
        int signal;
        // 128 plus the signal's number, as shells report it: 128 + 2 = 130 and 128 + 15 = 143. The
        // program has to return it itself, since Wait reports a kill as 1000 or more.
        int exitCode;
        const char* line;
    } cases[] = {
        { SIGINT, 130, "interrupted by SIGINT after" },
        { SIGTERM, 143, "interrupted by SIGTERM after" },
    };
    for (const Case& c : cases) {
        quilltest::TempFolder temp("quill-process");
        const fs::path dir = temp.Path();
        // The screenshot is written before the first frame: once it is there, the script runs
        // frames that would take hours.
        std::ofstream(dir / "long.script") << "screenshot " << (dir / "ready.png").string() << "\nframes 10000000\n";
        Child child(
            { "--headless", "--data-dir", (dir / "data").string(), "--script", (dir / "long.script").string() });
        ASSERT_TRUE(child.Started());
        // Looks every 10 ms, 6000 times at most, which is about a minute for a slow machine.
        for (int i = 0; i < 6000 && !fs::exists(dir / "ready.png"); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_TRUE(fs::exists(dir / "ready.png")) << child.Stderr();
        child.Signal(c.signal);
        EXPECT_EQ(child.Wait(), c.exitCode) << child.Stderr();
        // The message names the script's second line, the one that was running when the signal
        // came.
        EXPECT_NE(child.Stderr().find(std::string("long.script:2: frames 10000000: ") + c.line), std::string::npos)
            << child.Stderr();
        EXPECT_EQ(child.Stderr().find("ran to its end"), std::string::npos);
    }
}

TEST(HostProcess, ADisplayThatDoesNotAnswerRunsHeadlessAndSaysSo)
{
    quilltest::TempFolder temp("quill-process");
    const fs::path dir = temp.Path();
    // A display number with no server behind it.
    Child child({ "--frames", "3", "--data-dir", (dir / "data").string() },
        { "DISPLAY=:4711", "LSAN_OPTIONS=suppressions=" QUILL_TEST_DATA "/host/lsan.supp" });
    ASSERT_TRUE(child.Started());
    // The display fails, yet the three frames run and the exit code is 0.
    EXPECT_EQ(child.Wait(), 0) << child.Stderr();
    // The reason stands in brackets and depends on the system, so the text before it and the text
    // after it are checked apart.
    EXPECT_NE(child.Stderr().find("no window could be opened on DISPLAY=:4711 ("), std::string::npos) << child.Stderr();
    EXPECT_NE(child.Stderr().find("): running headless"), std::string::npos) << child.Stderr();
    EXPECT_EQ(child.Stderr().find("Host: window"), std::string::npos) << child.Stderr();
}

TEST(HostProcess, HeadlessWithNothingToRunSaysHowToStopAndWhereItStores)
{
    quilltest::TempFolder temp("quill-process");
    const fs::path dir = temp.Path();
    // Neither --headless nor a display is given, so the program has to choose to run headless by
    // itself.
    Child child({ "--data-dir", (dir / "data").string() });
    ASSERT_TRUE(child.Started());
    const std::string line
        = "running headless until interrupted (Ctrl-C stops it); preferences are stored in " + (dir / "data").string();
    // Besides checking the text, this waits until the program is running, so the signal below does
    // not reach it during its start.
    ASSERT_TRUE(child.WaitForText(line)) << child.Stderr();
    EXPECT_NE(child.Stderr().find("no display: running headless\n"), std::string::npos) << child.Stderr();
    child.Signal(SIGINT);
    EXPECT_EQ(child.Wait(), 130) << child.Stderr();
    // With no script, the line starts with "Host:" where a script run names the script and its
    // line.
    EXPECT_NE(child.Stderr().find("Host: interrupted by SIGINT after"), std::string::npos) << child.Stderr();
}

TEST(HostProcess, SubCommandsTakeGlobalOptionsOnEitherSide)
{
    quilltest::TempFolder temp("quill-process");
    const fs::path dir = temp.Path();
    const std::string data = (dir / "data").string(), out = (dir / "out.txt").string();
    auto run = [&](std::vector<std::string> args) {
        // Each call is a process of its own, so a value set by one and read by the next must have
        // gone through the data folder. The output file is emptied at each start and read only
        // after the child has ended.
        Child child(std::move(args), {}, out);
        EXPECT_TRUE(child.Started());
        EXPECT_EQ(child.Wait(), 0) << child.Stderr();
        std::ifstream in(out);
        return std::string((std::istreambuf_iterator<char>(in)), {});
    };
    run({ "prefs", "--data-dir", data, "set", "volume", "3" });
    // Name, type and value are separated by tabs; the 3 given as plain text was stored as an int.
    EXPECT_EQ(run({ "prefs", "list", "--data-dir", data }), "volume\tint\t3\n");
    EXPECT_EQ(run({ "--data-dir", data, "prefs", "get", "volume" }), "3\n");
    // The device code before the sub-command picks the dictionary's JP column.
    const std::string file = QUILL_TEST_DATA "/localization/Languages.xml";
    EXPECT_NE(run({ "--lang", "ja", "dict", file, "hello" }).find("\"language\" : \"JP\""), std::string::npos);
}
