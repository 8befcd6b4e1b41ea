// The app's own resources, loaded by path from the assets folder: "Localization" is
// assets/Localization.xml, "sound/click" is assets/sound/click.wav. A path names a file without
// its extension; each loader says which extensions it accepts, in order of preference.
#pragma once

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quill {

// What a file read accepts besides a regular file. The file is opened without blocking either
// way, so a FIFO in its place never holds the caller up: FIFOs and sockets are always refused.
struct FileReadRules {
    bool regularOnly = false; // refuse devices too (a script, a file of the data folder)
    bool followLinks = true; // false: a symbolic link in the file's place is refused
};

class Resources {
public:
    static void SetRoot(std::filesystem::path root); // the assets folder
    static const std::filesystem::path& Root();

    // The file a resource path names, trying each extension in turn (an empty extension list
    // accepts the path as it stands). Nothing found: none, and no log line.
    static std::optional<std::filesystem::path> Find(
        std::string_view path, std::initializer_list<std::string_view> extensions);

    // Text resources (.xml, .txt, .json, .html). Missing: none and the error line
    // "Resources: no resource at '<path>'".
    static std::optional<std::string> LoadText(std::string_view path);
    static std::optional<std::string> LoadText(
        std::string_view path, std::initializer_list<std::string_view> extensions);
    static std::optional<std::vector<std::uint8_t>> LoadBytes(
        std::string_view path, std::initializer_list<std::string_view> extensions);

    using ReadRules = FileReadRules;

    // A whole file, of at most maxBytes. None when it cannot be read whole: a directory, a FIFO,
    // a file or device past the limit (such as /dev/zero), a device with nothing to read now, a
    // read error or too little memory; then *error, if given, says which, in words for an error
    // line. No log line.
    static std::optional<std::string> ReadFile(
        const std::filesystem::path& file, std::size_t maxBytes, std::string* error, ReadRules rules = {});
    static std::optional<std::string> ReadFile(const std::filesystem::path& file); // at most MaxFileBytes
    // The same into a buffer the caller keeps (its memory is reused from read to read); false
    // where ReadFile gives none, with the buffer's contents then undefined.
    static bool ReadFileInto(const std::filesystem::path& file, std::string& into, std::size_t maxBytes,
        std::string* error, ReadRules rules = {});

    static std::string KindOf(unsigned mode); // a stat mode in words: "a FIFO", "a directory", "a device"...

    static constexpr std::size_t MaxFileBytes = 64u << 20; // any resource, unless its kind says less
};

} // namespace quill
