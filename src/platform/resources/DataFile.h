// Files of the data folder: what the app did not write there is refused, never followed and
// never waited on. A symbolic link, a FIFO, a device or a directory in a file's place fails the
// open at once with a reason, and a file is only ever written new, beside its name, then moved.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

namespace quill {

class DataFile {
public:
    // The whole file, at most maxBytes: a regular file only, not through a link. None and a
    // reason in words otherwise ("it is a FIFO, not a regular file").
    static std::optional<std::string> Read(const std::filesystem::path& file, std::size_t maxBytes, std::string& error);
    // A descriptor for appending (the file is made when absent), or -1 and a reason.
    static int OpenAppend(const std::filesystem::path& file, std::string& error);
    // A new file under this name, or -1 and a reason: an existing name, a link included, is
    // never opened (the caller removes its own stale partial file first).
    static int CreateNew(const std::filesystem::path& file, std::string& error);
    // Whole, flushed and renamed over the target; the partial name is removed on a failure.
    static bool WriteReplacing(const std::filesystem::path& file, const std::string& bytes, std::string& error);
};

} // namespace quill
