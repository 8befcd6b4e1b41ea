// Opens of the data folder's files: non-blocking and without following links, then checked to
// be regular files before anything is read or written.
#include "platform/resources/DataFile.h"

#include "platform/resources/Resources.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quill {

std::optional<std::string> DataFile::Read(const std::filesystem::path& file, std::size_t maxBytes, std::string& error)
{
    return Resources::ReadFile(file, maxBytes, &error, { .regularOnly = true, .followLinks = false });
}

int DataFile::OpenAppend(const std::filesystem::path& file, std::string& error)
{
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) {
        // A FIFO with no reader gives ENXIO, a link ELOOP: say what stands there instead.
        const int why = errno;
        struct stat there { };
        if (why == ELOOP || (::lstat(file.c_str(), &there) == 0 && !S_ISREG(there.st_mode)))
            error = why == ELOOP ? "it is a symbolic link, not a file"
                                 : "it is " + Resources::KindOf(there.st_mode) + ", not a regular file";
        else
            error = std::strerror(why);
        return -1;
    }
    struct stat st { };
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        error = "it is " + Resources::KindOf(st.st_mode) + ", not a regular file";
        ::close(fd);
        return -1;
    }
    ::fcntl(fd, F_SETFL, O_WRONLY | O_APPEND);
    return fd;
}

int DataFile::CreateNew(const std::filesystem::path& file, std::string& error)
{
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) error = std::strerror(errno);
    return fd;
}

bool DataFile::WriteReplacing(const std::filesystem::path& file, const std::string& bytes, std::string& error)
{
    std::filesystem::path partial = file;
    partial += ".partial";
    ::unlink(partial.c_str()); // a partial file left by a run that died: ours, and never followed
    const int fd = CreateNew(partial, error);
    if (fd < 0) return false;
    bool ok = true;
    for (std::size_t done = 0; ok && done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        ok = n > 0;
        if (ok) done += static_cast<std::size_t>(n);
    }
    ok = ok && ::fsync(fd) == 0;
    if (::close(fd) != 0) ok = false;
    if (ok && ::rename(partial.c_str(), file.c_str()) != 0) ok = false;
    if (!ok) {
        error = std::strerror(errno);
        ::unlink(partial.c_str());
    }
    return ok;
}

} // namespace quill
