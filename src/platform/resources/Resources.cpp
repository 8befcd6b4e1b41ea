// Finding and reading the app's resources below the assets folder by path.
#include "platform/resources/Resources.h"

#include "platform/log/Log.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

namespace quill {

namespace {
// Turns a short resource path into the contents of a file below one process-wide root folder,
// which lives in the function-local static here. A path is screened by IsSafe and joined with the
// extensions by Find, which gives the first regular file it meets. ReadFileInto then reads that
// file whole, and the text and byte loaders reach it through ReadFile. Failures come back as an
// empty optional or as false, and only LoadText logs them. SetRoot has to run before any lookup
// that should use the new folder.
std::filesystem::path& RootRef()
{
#ifdef QUILL_SOURCE_ASSETS
    static std::filesystem::path root = QUILL_SOURCE_ASSETS;
#else
    static std::filesystem::path root = "assets";
#endif
    return root;
}

// A resource path may not leave the assets folder.
bool IsSafe(std::string_view path)
{
    // An absolute path has to be refused here, because the / operator in Find would drop the root
    // and keep only that path.
    if (path.empty() || path.front() == '/') return false;
    std::filesystem::path p(path);
    // Comparing whole parts refuses "a/../b" but lets a name such as "a..b" through.
    for (const auto& part : p) {
        if (part == "..") return false;
    }
    return true;
}
} // namespace

std::string Resources::KindOf(unsigned mode)
{
    if (S_ISREG(mode)) return "a regular file";
    if (S_ISDIR(mode)) return "a directory";
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISSOCK(mode)) return "a socket";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
    if (S_ISLNK(mode)) return "a symbolic link";
    return "not a file";
}

void Resources::SetRoot(std::filesystem::path root) { RootRef() = std::move(root); }
const std::filesystem::path& Resources::Root() { return RootRef(); }

std::optional<std::filesystem::path> Resources::Find(
    std::string_view path, std::initializer_list<std::string_view> extensions)
{
    if (!IsSafe(path)) return std::nullopt;
    std::error_code ec;
    // With the error_code overload a missing file or folder does not throw; it counts as not
    // found.
    auto tryFile = [&](const std::filesystem::path& f) { return std::filesystem::is_regular_file(f, ec); };
    if (extensions.size() == 0) {
        auto f = Root() / std::string(path);
        if (tryFile(f)) return f;
        return std::nullopt;
    }
    for (std::string_view ext : extensions) {
        // The extension is added to the text, not swapped in: "map.v2" with ".xml" looks for
        // "map.v2.xml".
        auto f = Root() / (std::string(path) + std::string(ext));
        if (tryFile(f)) return f;
    }
    return std::nullopt;
}

std::optional<std::string> Resources::ReadFile(const std::filesystem::path& file)
{
    return ReadFile(file, MaxFileBytes, nullptr);
}

// Read with read(2) to its end: a device or a pipe has no size to trust, so the limit is checked
// on what arrives, and a read that stops on an error or on memory is a failure, never a short text.
std::optional<std::string> Resources::ReadFile(
    const std::filesystem::path& file, std::size_t maxBytes, std::string* error, ReadRules rules)
{
    std::string text;
    if (!ReadFileInto(file, text, maxBytes, error, rules)) return std::nullopt;
    return text;
}

bool Resources::ReadFileInto(
    const std::filesystem::path& file, std::string& text, std::size_t maxBytes, std::string* error, ReadRules rules)
{
    auto fail = [&](std::string why) {
        if (error) *error = std::move(why);
        return false;
    };
    const std::string tooLarge = "larger than " + std::to_string(maxBytes) + " bytes, the limit for this kind of file";
    // Non-blocking, so that opening a FIFO returns at once instead of waiting for a writer.
    const int flags = O_RDONLY | O_NONBLOCK | O_CLOEXEC | (rules.followLinks ? 0 : O_NOFOLLOW);
    int fd = ::open(file.c_str(), flags);
    if (fd < 0 && errno == ELOOP && !rules.followLinks) return fail("it is a symbolic link, not a file");
    if (fd < 0) return fail(std::strerror(errno));
    struct FdCloser {
        int fd;
        ~FdCloser() { ::close(fd); }
    } closer { fd };
    struct stat st { };
    if (::fstat(fd, &st) != 0) return fail(std::strerror(errno));
    if (S_ISDIR(st.st_mode)) return fail("it is a directory, not a file");
    if (!S_ISREG(st.st_mode) && (rules.regularOnly || S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode)))
        return fail("it is " + KindOf(st.st_mode) + ", not a regular file");
    if (S_ISREG(st.st_mode) && static_cast<std::uint64_t>(st.st_size) > maxBytes) return fail(tooLarge);
    if (S_ISREG(st.st_mode)) ::fcntl(fd, F_SETFL, O_RDONLY); // a regular file's reads never wait anyway
    text.clear();
    try {
        // A regular file's bytes go straight into the text, not through the buffer; what a file
        // grown since fstat adds comes through the buffer below, under the same limit.
        if (S_ISREG(st.st_mode)) {
            text.resize(static_cast<std::size_t>(st.st_size));
            std::size_t got = 0;
            while (got < text.size()) {
                ssize_t n = ::read(fd, text.data() + got, text.size() - got);
                if (n < 0 && errno == EINTR) continue;
                if (n < 0) {
                    return fail(std::string("read failed after ") + std::to_string(got) + " bytes ("
                        + std::strerror(errno) + ")");
                }
                if (n == 0) break;
                got += static_cast<std::size_t>(n);
            }
            if (got < text.size()) {
                text.resize(got); // shrunk since fstat: the end was reached
                return true;
            }
        }
        char buffer[65536];
        for (;;) {
            ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0)
                return fail(std::string("read failed after ") + std::to_string(text.size()) + " bytes ("
                    + std::strerror(errno) + ")");
            if (n == 0) break;
            if (text.size() + static_cast<std::size_t>(n) > maxBytes) return fail(tooLarge);
            text.append(buffer, static_cast<std::size_t>(n));
        }
    } catch (const std::bad_alloc&) {
        return fail("out of memory after " + std::to_string(text.size()) + " bytes");
    }
    return true;
}

std::optional<std::string> Resources::LoadText(std::string_view path)
{
    return LoadText(path, { ".xml", ".txt", ".json", ".html" });
}

std::optional<std::string> Resources::LoadText(
    std::string_view path, std::initializer_list<std::string_view> extensions)
{
    auto file = Find(path, extensions);
    std::optional<std::string> text;
    if (file) text = ReadFile(*file);
    // A file that was found but could not be read gets the same line as a missing one, as this
    // ReadFile passes no reason on.
    if (!text) Log::Error("Resources: no resource at '" + std::string(path) + "'");
    return text;
}

std::optional<std::vector<std::uint8_t>> Resources::LoadBytes(
    std::string_view path, std::initializer_list<std::string_view> extensions)
{
    auto text = LoadText(path, extensions);
    if (!text) return std::nullopt;
    return std::vector<std::uint8_t>(text->begin(), text->end());
}

} // namespace quill
