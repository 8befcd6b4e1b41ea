// Device and app services: the locale's language, links, screen, sleep timeout, local date and
// time, the persistent data folder, quitting. The host sets them from the desktop (or its options);
// tests set them directly. All state is main-thread only.
#pragma once

#include "platform/math/Vec.h"

#include <ctime>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace quill {

enum class SystemLanguage {
    Unknown,
    English,
    Russian,
    ChineseSimplified,
    ChineseTraditional,
    Japanese,
    German,
    Portuguese,
    Korean,
    French,
    Spanish,
    Italian,
    Ukrainian,
    Turkish,
    Polish,
};

enum class ScreenOrientation { Portrait, PortraitUpsideDown, LandscapeLeft, LandscapeRight };

namespace SleepTimeout {
constexpr int NeverSleep = -1;
constexpr int SystemSetting = -2;
} // namespace SleepTimeout

struct LocalDateTime {
    int year = 2026, month = 1, day = 1; // month 1..12
    int hour = 0, minute = 0, second = 0;
};

class Device {
public:
    // The system's language: from a locale ("ru_RU.UTF-8", "zh_TW", "pt-BR"), or from LC_ALL,
    // LC_MESSAGES and LANG, the first that is set and not empty. Which language the app runs in
    // is the app's own choice, made from these.
    static SystemLanguage LanguageFromLocale(std::string_view locale);
    static SystemLanguage LanguageFromEnvironment();
    static std::string_view LanguageName(SystemLanguage language); // "Russian", "ChineseSimplified"...

    // Opens http, https and mailto links with the desktop's opener (an argument vector, never a
    // shell). Anything else is refused with an error line. Returns whether it was handed over.
    static bool OpenUrl(std::string_view url);
    static bool IsOpenableUrl(std::string_view url);
    // Opens a picture file with the desktop's viewer, through the same opener, as a file:// link:
    // only an existing regular file ending in .png, .jpg or .jpeg. Returns whether it was handed over.
    static bool OpenPicture(const std::filesystem::path& file);
    // Replaces the opener (tests record links instead of starting a browser). Empty: the desktop's.
    static void SetUrlOpener(std::function<bool(const std::string&)> opener);

    static void SetScreen(int width, int height, float dpi);
    static int ScreenWidth();
    static int ScreenHeight();
    static float Dpi();
    static Rect SafeArea(); // in screen pixels; the whole screen unless set
    static void SetSafeArea(std::optional<Rect> area);
    static ScreenOrientation Orientation();
    static void SetOrientation(ScreenOrientation orientation);
    static int SleepTimeoutSetting();
    static void SetSleepTimeout(int value);

    static LocalDateTime Now(); // the desktop's local time unless a fixed one is set
    static void SetFixedNow(std::optional<LocalDateTime> now);

    static std::filesystem::path DataFolder(); // XDG data home + "/quillmere" unless set
    static void SetDataFolder(std::filesystem::path folder);

    static int UsableCores(); // processor cores this process may run on (its affinity), at least 1

    static void Quit(); // asks the host to end the run after this frame
    static bool QuitRequested();

    static void Reset(); // back to defaults: 1080 x 1920 at 420 dpi, portrait
};

} // namespace quill
