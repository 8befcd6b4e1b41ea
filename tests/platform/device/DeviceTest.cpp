// Device services, the random source and input edges.
#include "platform/device/Device.h"

#include "platform/device/Input.h"
#include "platform/device/Random.h"
#include "platform/log/Log.h"
#include "support/TempFolder.h"

#include <chrono>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <thread>
#include <unistd.h>

using namespace quill;

namespace {

// Exercises locale lookup, link and picture opening, screen and folder settings, seeded random
// draws and input edges, through static calls. The settings behind those calls belong to the whole
// process and outlast a test, so tests reset them or install their own before relying on them.
// Link tests swap either the opener callback or the xdg-open found on PATH, then compare what was
// opened with what was logged. Random tests seed first, because each draw depends on the draws
// before it.
TEST(Device, LanguageFromLocale)
{
    // Both "_" and "-" separate the region, and an encoding or "@euro" suffix changes nothing. For
    // Chinese the region or script decides: TW, HK and Hant give Traditional, CN gives Simplified.
    // An unlisted code such as "xx" gives Unknown, not a default language.
    const std::pair<const char*, SystemLanguage> cases[] = {
        { "ru_RU.UTF-8", SystemLanguage::Russian },
        { "en_US.UTF-8", SystemLanguage::English },
        { "zh_CN.UTF-8", SystemLanguage::ChineseSimplified },
        { "zh_TW", SystemLanguage::ChineseTraditional },
        { "zh_HK.UTF-8", SystemLanguage::ChineseTraditional },
        { "zh-Hant", SystemLanguage::ChineseTraditional },
        { "ja_JP", SystemLanguage::Japanese },
        { "de_DE@euro", SystemLanguage::German },
        { "pt-BR", SystemLanguage::Portuguese },
        { "ko_KR.UTF-8", SystemLanguage::Korean },
        { "C", SystemLanguage::Unknown },
        { "", SystemLanguage::Unknown },
        { "xx_YY", SystemLanguage::Unknown },
    };
    for (auto [locale, lang] : cases)
        EXPECT_EQ(Device::LanguageFromLocale(locale), lang) << locale;
}

TEST(Device, LanguageFromTheFirstSetVariable)
{
    struct Case {
        const char *all, *messages, *lang;
        SystemLanguage expected;
    };
    // Listed in order of precedence: with all three set, LC_ALL decides and the first row is
    // Russian. LANG counts once the other two are unset, and with none set the result is Unknown.
    const Case cases[] = {
        { "ru_RU.UTF-8", "de_DE", "en_US", SystemLanguage::Russian },
        { "", "de_DE", "en_US", SystemLanguage::German },
        { nullptr, nullptr, "ja_JP", SystemLanguage::Japanese },
        { nullptr, nullptr, nullptr, SystemLanguage::Unknown },
    };
    for (const Case& c : cases) {
        // Null removes the variable, so neither the previous row nor the machine's own locale can
        // decide this one.
        auto set = [](const char* name, const char* v) { v ? setenv(name, v, 1) : unsetenv(name); };
        set("LC_ALL", c.all);
        set("LC_MESSAGES", c.messages);
        set("LANG", c.lang);
        EXPECT_EQ(Device::LanguageFromEnvironment(), c.expected);
    }
}

TEST(Device, OpensOnlyWebAndMailLinksThroughTheOpener)
{
    Device::Reset();
    std::vector<std::string> opened;
    Device::SetUrlOpener([&](const std::string& url) {
        opened.push_back(url);
        return true;
    });
    LogCapture log;
    // The upper-case HTTP shows that the scheme is matched without regard to case.
    for (const char* ok : { "https://example.org/policy", "HTTP://example.org", "mailto:team@example.org" }) {
        EXPECT_TRUE(Device::OpenUrl(ok)) << ok;
    }
    // Refused are other schemes, text that would read as a command-line option, and a line break
    // inside an otherwise acceptable https link.
    for (const char* bad : { "file:///etc/passwd", "javascript:alert(1)", "-e x", "", "https://a\nb", "ftp://x" }) {
        EXPECT_FALSE(Device::OpenUrl(bad)) << bad;
    }
    EXPECT_EQ(opened.size(), 3u);
    EXPECT_EQ(log.Errors().size(), 6u);
    // One refused link contains a line break, so logging it raw would turn one entry into two
    // lines.
    for (const std::string& line : log.Errors())
        EXPECT_EQ(line.find('\n'), std::string::npos) << "a refused link split its line: " << line;
    // The callback holds a reference to the local list, so it must not stay installed after this
    // test returns.
    Device::Reset();
}

// Puts a stand-in xdg-open running the shell line first on PATH; returns the PATH before.
std::string StandInOpener(const char* folder, const char* line)
{
    const std::filesystem::path bin = std::filesystem::path(testing::TempDir()) / folder;
    std::filesystem::create_directories(bin);
    // The temporary stream closes at the end of this statement, so the script is complete before
    // anything runs it.
    std::ofstream(bin / "xdg-open") << "#!/bin/sh\n" << line << "\n";
    std::filesystem::permissions(bin / "xdg-open", std::filesystem::perms::owner_all);
    // PATH may be unset, and building a string from null is undefined. The copy is taken before
    // setenv, which can invalidate the pointer getenv returned.
    const std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    // The old PATH stays behind the new folder, so the script can still find commands such as
    // sleep.
    setenv("PATH", (bin.string() + ":" + oldPath).c_str(), 1);
    return oldPath;
}

// The desktop opener's child (here a stand-in xdg-open that ends at once) is reaped: no zombie
// stays behind however many links are opened.
TEST(Device, TheDesktopOpenerLeavesNoZombie)
{
    Device::Reset();
    const std::string oldPath = StandInOpener("opener-bin", "exit 0");
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(Device::OpenUrl("https://example.org/" + std::to_string(i)));
    setenv("PATH", oldPath.c_str(), 1);

    // Children of this process that are zombies, from /proc; waits up to ten seconds for the
    // stand-ins to end and be reaped.
    auto zombies = [] {
        int count = 0;
        const std::string self = std::to_string(::getpid());
        for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
            std::ifstream stat(entry.path() / "stat");
            std::string line;
            // Entries that are not processes have no readable stat file, and a process can end
            // during the scan; both are skipped.
            if (!std::getline(stat, line)) continue;
            // The command name stands in parentheses and may itself hold spaces or ")", so the
            // last ")" is the one to split at. From "12 (xdg-open) Z 7 ..." the text two
            // characters on is "Z 7 ...", giving state Z and parent 7.
            const auto close = line.rfind(')');
            if (close == std::string::npos) continue;
            std::istringstream rest(line.substr(close + 2));
            std::string state, parent;
            rest >> state >> parent;
            count += state == "Z" && parent == self;
        }
        return count;
    };
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (zombies() > 0 && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // Counts afresh, so running out of time with a zombie left fails the test.
    EXPECT_EQ(zombies(), 0);
}

// A burst of taps with a slow opener starts a few openers, not one per tap; once they end, a
// link opens again.
TEST(Device, OnlyAFewOpenersRunAtOnce)
{
    Device::Reset();
    const std::string oldPath = StandInOpener("slow-opener-bin", "sleep 1");
    LogCapture log;
    int opened = 0;
    for (int i = 0; i < 200; ++i)
        opened += Device::OpenUrl("https://example.org/policy");
    // The limit may be anything from one to eight; the exact number is not fixed here.
    EXPECT_GE(opened, 1);
    EXPECT_LE(opened, 8);
    // Each refused tap logs one line: if 4 opened, 196 lines are expected. The check comes before
    // the retries below, which may log more.
    EXPECT_EQ(log.Count("links are still being opened"), 200 - opened);
    bool again = false;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!again && std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        again = Device::OpenUrl("https://example.org/policy");
    }
    setenv("PATH", oldPath.c_str(), 1);
    EXPECT_TRUE(again) << "the openers that ended are still counted";
}

TEST(Device, ScreenDefaultsAndSettings)
{
    Device::Reset();
    EXPECT_EQ(Device::ScreenWidth(), 1080);
    EXPECT_EQ(Device::ScreenHeight(), 1920);
    EXPECT_EQ(Device::Dpi(), 420);
    EXPECT_EQ(Device::SafeArea(), (Rect { 0, 0, 1080, 1920 }));
    EXPECT_EQ(Device::Orientation(), ScreenOrientation::Portrait);
    // Leaves 80 pixels free at the top and, as 80 + 1760 = 1840, another 80 at the bottom of the
    // 1920.
    Device::SetSafeArea(Rect { 0, 80, 1080, 1760 });
    EXPECT_EQ(Device::SafeArea().y, 80);
    setenv("XDG_DATA_HOME", "/tmp/xdg", 1);
    EXPECT_EQ(Device::DataFolder(), std::filesystem::path("/tmp/xdg/quillmere"));
    // A folder set explicitly wins over XDG_DATA_HOME, which is still set at this point.
    Device::SetDataFolder("/tmp/other");
    EXPECT_EQ(Device::DataFolder(), std::filesystem::path("/tmp/other"));
    Device::Reset();
}

TEST(Random, IsRepeatableForASeedAndStaysInRange)
{
    Random::Seed(42);
    std::vector<int> a;
    for (int i = 0; i < 20; ++i)
        a.push_back(Random::Range(0, 10));
    Random::Seed(42);
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(Random::Range(0, 10), a[i]);
    for (int i = 0; i < 1000; ++i) {
        float v = Random::Value();
        EXPECT_GE(v, 0.0f);
        EXPECT_LE(v, 1.0f);
        // The upper bound is excluded, so 5 must not appear.
        int r = Random::Range(3, 5);
        EXPECT_TRUE(r == 3 || r == 4);
    }
    // An empty range returns its lower bound.
    EXPECT_EQ(Random::Range(5, 5), 5);
}

// The draws for a seed are the same on every standard library (the page's and the desktop's): a
// script's seed picks the same result everywhere. These are the numbers the desktop always drew.
TEST(Random, DrawsTheSameNumbersForASeedOnEveryStandardLibrary)
{
    struct Case {
        std::uint64_t seed;
        int min, maxExclusive;
        int draws[6];
    };
    // The rows cover a negative lower bound and a range of 4294967295 values, a width that
    // overflows a 32-bit int and so needs a wider or unsigned type.
    const Case cases[] = {
        { 1, 0, 12, { 1, 1, 5, 0, 4, 10 } },
        { 42, 0, 10, { 7, 6, 7, 1, 9, 0 } },
        { 7, -5, 3, { 1, 2, -5, 2, -4, -5 } },
        { 99, INT_MIN, INT_MAX, { -281129171, 2066401049, 730565553, -1549348739, 614858808, -94856300 } },
    };
    for (const Case& c : cases) {
        Random::Seed(c.seed);
        for (int expected : c.draws)
            EXPECT_EQ(Random::Range(c.min, c.maxExclusive), expected) << "seed " << c.seed;
    }
    Random::Seed(5);
    // Each value is a whole number of steps of 1/2^24, which a float holds exactly, so exact
    // comparison works: 11292155 / 16777216 is about 0.673.
    for (std::uint32_t steps : { 11292155u, 645832u, 3779715u, 11340260u })
        EXPECT_EQ(Random::Value(), static_cast<float>(steps) / static_cast<float>(1u << 24));
}

TEST(Input, EdgesOfTheFrameFromQueuedEvents)
{
    Input::Reset();
    Input::QueuePointer(PointerEventKind::Down, { 10, 20 });
    Input::QueuePointer(PointerEventKind::Up, { 12, 22 });
    Input::QueueBack();
    Input::BeginFrame();
    EXPECT_TRUE(Input::PointerWentDown());
    EXPECT_TRUE(Input::PointerCameUp()); // a tap inside one frame is not lost
    // Held describes the state after the frame's last event, here the Up, while both edges stay
    // visible.
    EXPECT_FALSE(Input::PointerHeld());
    EXPECT_TRUE(Input::BackPressed());
    EXPECT_EQ(Input::PointerPosition(), (Vec2 { 12, 22 }));
    // Three inputs were queued, but the back press is reported separately from the pointer events.
    EXPECT_EQ(Input::FrameEvents().size(), 2u);
    // With nothing queued, a new frame clears the edges and the event list.
    Input::BeginFrame();
    EXPECT_FALSE(Input::PointerWentDown());
    EXPECT_FALSE(Input::BackPressed());
    EXPECT_TRUE(Input::FrameEvents().empty());
}

} // namespace

TEST(Device, OpensOnlyExistingPicturesAsFileLinks)
{
    quilltest::TempFolder dir("quill-open-picture");
    // A folder with a picture's extension: the name and existence alone must not be enough.
    std::filesystem::create_directories(dir / "a folder.png");
    // The content is not a real picture, so the accepted file shows that only its name and kind
    // are checked.
    for (const char* name : { "shot 1.png", "notes.txt" })
        std::ofstream(dir / name) << "x";
    std::vector<std::string> opened;
    Device::SetUrlOpener([&](const std::string& url) {
        opened.push_back(url);
        return true;
    });
    quill::LogCapture log;
    EXPECT_TRUE(Device::OpenPicture(dir / "shot 1.png"));
    EXPECT_FALSE(Device::OpenPicture(dir / "notes.txt"));
    EXPECT_FALSE(Device::OpenPicture(dir / "missing.png"));
    EXPECT_FALSE(Device::OpenPicture(dir / "a folder.png"));
    // The space must be written as %20 in the link, and the three refused paths must not reach the
    // opener.
    EXPECT_EQ(opened, std::vector<std::string> { "file://" + (dir / "shot%201.png").string() });
    EXPECT_EQ(log.Count("only existing .png and .jpg pictures"), 3);
    Device::Reset();
}
