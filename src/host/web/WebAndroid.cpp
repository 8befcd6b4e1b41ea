/*
 * Carries out the app's Android share, gallery and vibration calls through WebBrowser. A share
 * names its picture by a path, so the bytes are read from the file first, while a gallery insert
 * already brings them. Both take their file name from DownloadName, and a picture that cannot be
 * read leaves the text to be shared alone.
 */
#include "host/web/WebAndroid.h"

#include "host/web/WebBrowser.h"
#include "platform/log/Log.h"

#include <fstream>
#include <iterator>

namespace quill {

namespace {
constexpr std::uintmax_t MaxPicture = 64u << 20;

// An empty result stands for every failure: a missing file, one above the limit of 64 MiB, or one
// that cannot be opened.
std::vector<std::uint8_t> ReadPicture(const std::string& path)
{
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    if (ec || size > MaxPicture) return {};
    std::ifstream in(path, std::ios::binary);
    return { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
}

// A file name for the page's download: the title's own characters where they are safe.
std::string DownloadName(const std::string& title)
{
    // Bytes from 0x80 up stay, so UTF-8 titles survive: "a/b" becomes "a_b.png", and "cat.png" is
    // left as it is.
    std::string name;
    for (unsigned char c : title)
        name += (c < 0x20 || c == '/' || c == '\\' || c == ':' || c == '"' || c == 0x7f) ? '_' : static_cast<char>(c);
    if (name.empty()) name = "quillmere";
    if (name.size() < 4 || name.compare(name.size() - 4, 4, ".png") != 0) name += ".png";
    return name;
}
} // namespace

void WebAndroid::StartActivity(const StartedActivity& request)
{
    std::vector<std::uint8_t> png;
    std::string name = "quillmere.png";
    if (!request.stream.empty()) {
        png = ReadPicture(request.stream);
        if (png.empty()) Log::Error("Share: cannot read '" + request.stream + "'; the text goes alone");
        name = DownloadName(std::filesystem::path(request.stream).filename().string());
    }
    Log::Info("Share: the browser's share sheet with " + (png.empty() ? std::string("the text") : name));
    WebBrowser::Share(request.text, png, name);
}

std::string WebAndroid::InsertImage(
    const std::vector<std::uint8_t>& png, const std::string& title, const std::string& description)
{
    const std::string name = DownloadName(title);
    WebBrowser::Download(png, name);
    Log::Info("Gallery: '" + name + "' downloaded");
    return "download:" + name;
}

void WebAndroid::Vibrate(const std::vector<std::int64_t>& pattern, int repeat)
{
    // An empty pattern would mean stop, as CancelVibration uses it, so one pulse of 400 ms takes
    // its place.
    WebBrowser::Vibrate(pattern.empty() ? std::vector<std::int64_t> { 400 } : pattern);
}

void WebAndroid::CancelVibration() { WebBrowser::Vibrate({}); }

std::string WebAndroid::SharedPreference(const std::string& key) { return {}; }

} // namespace quill
