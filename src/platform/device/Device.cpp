// Device and app services as settable process-wide state, with their desktop defaults.
#include "platform/device/Device.h"

#include "platform/dispatch/WorkerThreads.h"
#include "platform/log/Log.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <sched.h>
#include <spawn.h>
#include <sys/wait.h>
#include <system_error>
#include <thread>

// The settings live in one DeviceState, which the setters write, the getters read and Reset
// replaces. Where no value has been set, the getter works it out on each call from the screen
// size, the clock or the environment. Both open calls check their input first, then hand the link
// to the installed opener or else to DesktopOpen. Only the count of running openers is shared with
// other threads, which is why it is an atomic outside that state.
extern char** environ;

namespace quill {

namespace {
// The initializers are the defaults that Reset restores. An empty opener, optional or folder means
// the getter or open call falls back to the desktop's own.
struct DeviceState {
    std::function<bool(const std::string&)> opener;
    int width = 1080, height = 1920;
    float dpi = 420;
    std::optional<Rect> safeArea;
    ScreenOrientation orientation = ScreenOrientation::Portrait;
    int sleepTimeout = SleepTimeout::SystemSetting;
    std::optional<LocalDateTime> fixedNow;
    std::filesystem::path dataFolder;
    bool quit = false;
};
DeviceState& TheDevice()
{
    static DeviceState state;
    return state;
}

std::string Lower(std::string_view s)
{
    std::string out(s);
    // The cast to unsigned char is needed because tolower is undefined for negative values, which
    // plain char gives for non-ASCII bytes where it is signed.
    for (char& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// At most this many openers run at once: a burst of taps on a link with a slow opener starts
// no more, and the taps past them are refused with a line.
constexpr int MaxRunningOpeners = 8;
std::atomic<int> runningOpeners { 0 };

bool DesktopOpen(const std::string& url)
{
    // fetch_add returns the count before this call, so slots 0 to 7 pass and a ninth opener sees 8
    // and gives its slot back. From here each path must release the slot exactly once.
    if (runningOpeners.fetch_add(1) >= MaxRunningOpeners) {
        runningOpeners.fetch_sub(1);
        Log::Error("Device: " + std::to_string(MaxRunningOpeners) + " links are still being opened; '" + url
            + "' is not opened");
        return false;
    }
    // xdg-open with the link as its one argument, no shell. A thread of its own waits for the
    // child, however long it runs, so no zombie stays and no SIGCHLD handler is needed.
    const char* argv[] = { "xdg-open", url.c_str(), nullptr };
    pid_t pid = 0;
    // posix_spawnp searches PATH and returns an error number, not -1, so any nonzero value means
    // no child was started.
    if (posix_spawnp(&pid, "xdg-open", nullptr, nullptr, const_cast<char* const*>(argv), environ) != 0) {
        runningOpeners.fetch_sub(1);
        Log::Error("Device: cannot start xdg-open for '" + url + "'");
        return false;
    }
    // The pid is captured by value because the thread outlives this call. A wait interrupted by a
    // signal is retried, and the slot is released only after waiting ends.
    auto reap = [pid] {
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) { }
        runningOpeners.fetch_sub(1);
    };
    try {
        std::thread(reap).detach();
    } catch (const std::system_error&) {
        // WNOHANG keeps the caller from blocking on a running child. The link was already handed
        // over, so the result is still true.
        int status = 0;
        waitpid(pid, &status, WNOHANG); // no thread to be had: reaped now if it is done already
        runningOpeners.fetch_sub(1);
    }
    return true;
}
} // namespace

// Works on a lowercase copy with any encoding or modifier cut off. "zh_Hant_TW.UTF-8" becomes
// "zh_hant_tw", split at the first separator into "zh" and "hant_tw", which gives Traditional; a
// bare "zh" gives Simplified.
SystemLanguage Device::LanguageFromLocale(std::string_view locale)
{
    std::string l = Lower(locale);
    auto cut = l.find_first_of(".@");
    if (cut != std::string::npos) l.resize(cut);
    std::string lang = l.substr(0, l.find_first_of("_-"));
    std::string rest = l.size() > lang.size() ? l.substr(lang.size() + 1) : "";
    if (lang == "en") return SystemLanguage::English;
    if (lang == "ru") return SystemLanguage::Russian;
    if (lang == "zh") {
        if (rest == "tw" || rest == "hk" || rest == "mo" || rest.starts_with("hant"))
            return SystemLanguage::ChineseTraditional;
        return SystemLanguage::ChineseSimplified;
    }
    if (lang == "ja") return SystemLanguage::Japanese;
    if (lang == "de") return SystemLanguage::German;
    if (lang == "pt") return SystemLanguage::Portuguese;
    if (lang == "ko") return SystemLanguage::Korean;
    if (lang == "fr") return SystemLanguage::French;
    if (lang == "es") return SystemLanguage::Spanish;
    if (lang == "it") return SystemLanguage::Italian;
    if (lang == "uk") return SystemLanguage::Ukrainian;
    if (lang == "tr") return SystemLanguage::Turkish;
    if (lang == "pl") return SystemLanguage::Polish;
    return SystemLanguage::Unknown;
}

SystemLanguage Device::LanguageFromEnvironment()
{
    // The first non-empty variable decides even if its language is not recognised: LC_ALL set to
    // "C" gives Unknown and LANG is not consulted.
    for (const char* var : { "LC_ALL", "LC_MESSAGES", "LANG" }) {
        const char* v = std::getenv(var);
        if (v && *v) return LanguageFromLocale(v);
    }
    return SystemLanguage::Unknown;
}

// The views point to string literals, so they stay valid for the whole run. The return after the
// switch covers values outside the enumerators.
std::string_view Device::LanguageName(SystemLanguage language)
{
    switch (language) {
    case SystemLanguage::Unknown:
        return "Unknown";
    case SystemLanguage::English:
        return "English";
    case SystemLanguage::Russian:
        return "Russian";
    case SystemLanguage::ChineseSimplified:
        return "ChineseSimplified";
    case SystemLanguage::ChineseTraditional:
        return "ChineseTraditional";
    case SystemLanguage::Japanese:
        return "Japanese";
    case SystemLanguage::German:
        return "German";
    case SystemLanguage::Portuguese:
        return "Portuguese";
    case SystemLanguage::Korean:
        return "Korean";
    case SystemLanguage::French:
        return "French";
    case SystemLanguage::Spanish:
        return "Spanish";
    case SystemLanguage::Italian:
        return "Italian";
    case SystemLanguage::Ukrainian:
        return "Ukrainian";
    case SystemLanguage::Turkish:
        return "Turkish";
    case SystemLanguage::Polish:
        return "Polish";
    }
    return "Unknown";
}

bool Device::IsOpenableUrl(std::string_view url)
{
    std::string l = Lower(url.substr(0, std::min<size_t>(url.size(), 8)));
    bool schemeOk = l.starts_with("http://") || l.starts_with("https://") || l.starts_with("mailto:");
    if (!schemeOk) return false;
    // Control characters have no place in a link handed to another program.
    return std::none_of(
        url.begin(), url.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; });
}

bool Device::OpenUrl(std::string_view url)
{
    if (!IsOpenableUrl(url)) {
        Log::Error("Device: refused to open '" + std::string(url) + "' (only http, https and mailto links)");
        return false;
    }
    std::string link(url);
    if (TheDevice().opener) return TheDevice().opener(link);
    return DesktopOpen(link);
}

bool Device::OpenPicture(const std::filesystem::path& file)
{
    std::error_code ec;
    // Symbolic links are resolved first, so the extension tested is that of the real file: a link
    // named a.png that points to run.sh is refused. The result is also absolute, which gives the
    // link its third slash.
    const std::filesystem::path real = std::filesystem::canonical(file, ec);
    const std::string ext = Lower(real.extension().string());
    const std::string text = real.string();
    const bool ok = !ec && std::filesystem::is_regular_file(real, ec) && !ec
        && (ext == ".png" || ext == ".jpg" || ext == ".jpeg") && std::none_of(text.begin(), text.end(), [](char c) {
               return static_cast<unsigned char>(c) < 0x20 || c == 0x7f;
           });
    if (!ok) {
        Log::Error("Device: refused to open '" + file.string() + "' (only existing .png and .jpg pictures)");
        return false;
    }
    // Percent-encoded where a link may not hold the character as it is.
    std::string link = "file://";
    static const char* hex = "0123456789ABCDEF";
    // A space (0x20) becomes "%20", and '#' or '?' are encoded so that they cannot end the path
    // early. Bytes from 0x80 up pass through unchanged, which keeps UTF-8 names intact.
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~' || c >= 0x80) {
            link += static_cast<char>(c);
        } else {
            link += '%';
            link += hex[c >> 4];
            link += hex[c & 15];
        }
    }
    if (TheDevice().opener) return TheDevice().opener(link);
    return DesktopOpen(link);
}

void Device::SetUrlOpener(std::function<bool(const std::string&)> opener) { TheDevice().opener = std::move(opener); }

void Device::SetScreen(int width, int height, float dpi)
{
    TheDevice().width = width;
    TheDevice().height = height;
    TheDevice().dpi = dpi;
}
int Device::ScreenWidth() { return TheDevice().width; }
int Device::ScreenHeight() { return TheDevice().height; }
float Device::Dpi() { return TheDevice().dpi; }
Rect Device::SafeArea()
{
    // The default is computed at each call, so it follows later SetScreen calls; an area that was
    // set does not.
    if (TheDevice().safeArea) return *TheDevice().safeArea;
    return { 0, 0, static_cast<float>(TheDevice().width), static_cast<float>(TheDevice().height) };
}
void Device::SetSafeArea(std::optional<Rect> area) { TheDevice().safeArea = area; }
ScreenOrientation Device::Orientation() { return TheDevice().orientation; }
void Device::SetOrientation(ScreenOrientation orientation) { TheDevice().orientation = orientation; }
int Device::SleepTimeoutSetting() { return TheDevice().sleepTimeout; }
void Device::SetSleepTimeout(int value) { TheDevice().sleepTimeout = value; }

LocalDateTime Device::Now()
{
    if (TheDevice().fixedNow) return *TheDevice().fixedNow;
    std::time_t t = std::time(nullptr);
    std::tm tm {};
    localtime_r(&t, &tm);
    // tm counts years from 1900 and months from 0, so 126 and 0 become 2026 and 1.
    return { tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec };
}
void Device::SetFixedNow(std::optional<LocalDateTime> now) { TheDevice().fixedNow = now; }

std::filesystem::path Device::DataFolder()
{
    // Setting an empty folder brings the default back. The path is only composed here; the folder
    // is not created.
    if (!TheDevice().dataFolder.empty()) return TheDevice().dataFolder;
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && *xdg) return std::filesystem::path(xdg) / "quillmere";
    const char* home = std::getenv("HOME");
    return std::filesystem::path(home && *home ? home : ".") / ".local/share/quillmere";
}
void Device::SetDataFolder(std::filesystem::path folder) { TheDevice().dataFolder = std::move(folder); }

// Only raises a flag, which stays up until Reset.
void Device::Quit() { TheDevice().quit = true; }
bool Device::QuitRequested() { return TheDevice().quit; }

int Device::UsableCores()
{
    if constexpr (!WorkerThreads::Available) return 1; // the page's one thread
    // hardware_concurrency may return 0 when the count is unknown, hence the minimum of 1 below.
    // If the affinity call succeeds its count wins: a process bound to 2 of 8 cores gets 2.
    int cores = static_cast<int>(std::thread::hardware_concurrency());
#ifdef __linux__
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) cores = CPU_COUNT(&set);
#endif
    return std::max(cores, 1);
}

// Also drops the installed opener, the fixed time and the quit flag. The count of running openers
// is left alone, since their threads will still decrement it.
void Device::Reset() { TheDevice() = DeviceState {}; }

} // namespace quill
