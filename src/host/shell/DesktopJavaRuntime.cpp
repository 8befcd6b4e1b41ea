// The desktop's answers to the Android calls the app makes.
#include "host/shell/DesktopJavaRuntime.h"

#include "platform/device/Device.h"
#include "platform/log/Log.h"
#include "platform/resources/DataFile.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <pugixml.hpp>
#include <sys/stat.h>
#include <unistd.h>

namespace quill {

namespace {
constexpr std::uintmax_t MaxPreferencesSize = 1 << 20;
constexpr size_t MaxTitleBytes = 120;

// Whole, flushed, then linked in under a name nobody holds: link() refuses a taken name, so
// another file is never replaced, and a reader never sees half a picture.
bool WriteNew(const std::filesystem::path& folder, const std::string& title, const std::vector<std::uint8_t>& bytes,
    std::filesystem::path& written, std::string& error)
{
    // Made new, never through a link: one this process left is removed first (unlink never follows).
    std::filesystem::path partial = folder / ("." + std::to_string(::getpid()) + ".insert.partial");
    ::unlink(partial.c_str());
    const int fd = ::open(partial.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    bool ok = fd >= 0;
    for (size_t done = 0; ok && done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        ok = n > 0;
        if (ok) done += static_cast<size_t>(n);
    }
    ok = ok && ::fsync(fd) == 0;
    if (fd >= 0 && ::close(fd) != 0) ok = false;
    for (int attempt = 0; ok && attempt < 1000; ++attempt) {
        written = DesktopJavaRuntime::FreeName(folder, title);
        if (::link(partial.c_str(), written.c_str()) == 0) break;
        if (errno != EEXIST) ok = false; // taken between the look and the link: try the next name
        if (attempt == 999) ok = false;
    }
    if (!ok) error = std::strerror(errno);
    std::error_code ec;
    if (fd >= 0) std::filesystem::remove(partial, ec);
    return ok;
}
} // namespace

std::filesystem::path DesktopJavaRuntime::PicturesFolder()
{
    const char* xdg = std::getenv("XDG_PICTURES_DIR");
    if (xdg && *xdg) return std::filesystem::path(xdg) / "Quillmere";
    const char* home = std::getenv("HOME");
    return std::filesystem::path(home && *home ? home : ".") / "Pictures" / "Quillmere";
}

std::filesystem::path DesktopJavaRuntime::SharedPreferencesFile()
{
    return Device::DataFolder() / "shared_prefs" / "quillmere.xml";
}

std::filesystem::path DesktopJavaRuntime::FreeName(const std::filesystem::path& folder, const std::string& title)
{
    // No folder parts, no hidden or empty names, no control characters; at most 120 bytes, cut
    // between characters: a UTF-8 sequence goes in whole or not at all.
    std::string name;
    for (size_t i = 0; i < title.size();) {
        const auto c = static_cast<unsigned char>(title[i]);
        size_t length = c >= 0xF0 && c < 0xF8 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
        if (length > 1 && (length > 4 || i + length > title.size())) length = 1;
        for (size_t k = 1; k < length; ++k)
            if ((static_cast<unsigned char>(title[i + k]) & 0xC0) != 0x80) length = 1;
        if (name.size() + length > MaxTitleBytes) break;
        if (length == 1)
            name += (c == '/' || c == '\\' || c < 0x20 || c == 0x7f) ? '_' : static_cast<char>(c);
        else
            name.append(title, i, length);
        i += length;
    }
    // A title that already names a picture file (the app's "img_... .png") keeps one extension.
    if (name.size() >= 4) {
        std::string tail = name.substr(name.size() - 4);
        for (char& c : tail)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (tail == ".png") name.resize(name.size() - 4);
    }
    while (!name.empty() && (name.front() == '.' || name.front() == ' '))
        name.erase(name.begin());
    if (name.empty()) name = "Quillmere";
    std::error_code ec;
    std::filesystem::path file = folder / (name + ".png");
    for (int n = 2; std::filesystem::exists(std::filesystem::symlink_status(file, ec)); ++n)
        file = folder / (name + " (" + std::to_string(n) + ").png");
    return file;
}

void DesktopJavaRuntime::StartActivity(const StartedActivity& request)
{
    Log::Info("Android: share \"" + request.text + "\"" + (request.stream.empty() ? "" : " with " + request.stream));
    if (_shareSheet) _shareSheet(request);
}

std::string DesktopJavaRuntime::InsertImage(
    const std::vector<std::uint8_t>& png, const std::string& title, const std::string& description)
{
    const std::filesystem::path folder = PicturesFolder();
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    std::filesystem::path written;
    std::string error;
    if (ec || !WriteNew(folder, title, png, written, error)) {
        // The platform answers a failed insert with null, not an exception.
        Log::Error("Android: cannot save the picture into '" + folder.string() + "': " + (ec ? ec.message() : error));
        return "";
    }
    Log::Info("Android: picture saved to " + written.string());
    return "file://" + written.string();
}

void DesktopJavaRuntime::Vibrate(const std::vector<std::int64_t>& pattern, int repeat)
{
    std::int64_t total = 0; // a pattern alternates waits and pulses: the pulses are what shakes
    if (pattern.empty()) {
        total = 400;
    } else if (pattern.size() == 1) {
        total = pattern[0];
    } else {
        for (size_t i = 1; i < pattern.size(); i += 2)
            total += pattern[i];
    }
    total = std::clamp<std::int64_t>(total, 0, 5000);
    Log::Info("Vibration: " + std::to_string(total) + " ms" + (repeat >= 0 ? " (repeating)" : ""));
    if (_vibrate) _vibrate(static_cast<int>(total));
}

void DesktopJavaRuntime::CancelVibration()
{
    Log::Info("Vibration: cancelled");
    if (_vibrate) _vibrate(0);
}

std::string DesktopJavaRuntime::SharedPreference(const std::string& key)
{
    const std::filesystem::path file = SharedPreferencesFile();
    struct stat there { };
    if (::lstat(file.c_str(), &there) != 0) return ""; // nothing stored yet
    std::string why;
    const std::optional<std::string> text = DataFile::Read(file, MaxPreferencesSize, why);
    if (!text) {
        Log::Error("Android: " + file.string() + ": not a shared-preferences file (" + why + ")");
        return "";
    }
    pugi::xml_document doc;
    pugi::xml_parse_result parsed = doc.load_buffer(text->data(), text->size());
    if (!parsed) {
        Log::Error(
            "Android: " + file.string() + ": at byte " + std::to_string(parsed.offset) + ": " + parsed.description());
        return "";
    }
    for (pugi::xml_node n : doc.child("map").children()) {
        if (key == n.attribute("name").value()) {
            // Strings keep their text; other kinds (int, boolean...) their value attribute.
            return std::strcmp(n.name(), "string") == 0 ? n.text().get() : n.attribute("value").value();
        }
    }
    return "";
}

} // namespace quill
