// Helpers of the preference tests (their folders come from support/TempFolder.h): running a check
// as an unprivileged user (so that file permissions bite even when the tests run as root), and a
// file-size limit that makes the disk look full.
#pragma once

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace prefs_test {

namespace fs = std::filesystem;

// Runs check() where permissions are enforced: directly for an ordinary user; as root, in a
// child process switched to "nobody" (uid 65534), with `folder` handed to that user first.
// check() returns an empty text when all is well, else what went wrong.
inline std::string AsUnprivileged(const fs::path& folder, const std::function<std::string()>& check)
{
    if (::geteuid() != 0) return check();
    if (::chown(folder.c_str(), 65534, 65534) != 0) return "cannot hand the folder to nobody";
    int fds[2];
    if (::pipe(fds) != 0) return "no pipe";
    pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        std::string result = (::setgid(65534) == 0 && ::setuid(65534) == 0) ? check() : "cannot become nobody";
        ssize_t written = ::write(fds[1], result.data(), result.size());
        (void)written;
        ::_exit(0);
    }
    ::close(fds[1]);
    std::string result;
    char buf[512];
    ssize_t n;
    while ((n = ::read(fds[0], buf, sizeof buf)) > 0)
        result.append(buf, static_cast<size_t>(n));
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) result += " (the checking process died)";
    return result;
}

// While it lives, no file of this process may grow beyond `bytes`: writes past it fail with
// EFBIG, as they would on a full disk.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &_old);
        _oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = _old;
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &_old);
        std::signal(SIGXFSZ, _oldHandler);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit _old {};
    void (*_oldHandler)(int) = SIG_DFL;
};

} // namespace prefs_test
