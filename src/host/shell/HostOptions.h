// The options of the quillmere executable, read with CLI11. Parsing also checks the shapes
// ("--screen 1080x1920", "--safe-area 0,80,1080,1760") and the language code.
#pragma once

#include "platform/ads/LocalAdNetwork.h"
#include "platform/device/Device.h"
#include "platform/math/Vec.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace quill {

struct HostCommand;

// --ads: the local ad network's settings words, read once, as they are given.
class AdSettings {
public:
    AdSettings& operator=(std::string words);
    const std::string& Words() const { return _words; } // as given, for a recorded play's start
    bool empty() const { return _words.empty(); }
    const AdNetworkConfig& Config() const { return _config; } // the defaults changed by the words
    const std::string& Error() const { return _error; } // what is wrong with the words; empty: nothing

private:
    std::string _words;
    AdNetworkConfig _config;
    std::string _error;
};

class HostOptions {
public:
    bool headless = false;
    int frames = 0; // 0: run until quit (or until the script ends)
    std::string script;
    std::string record; // --record: the script file the play is written to
    std::string lang; // as given; language holds what it means
    std::optional<SystemLanguage> language;
    std::string dataDir;
    std::string assets;
    std::optional<std::uint64_t> seed;
    int screenWidth = 1080;
    int screenHeight = 1920;
    float dpi = 420;
    std::optional<Rect> safeArea; // screen pixels, origin bottom left
    bool fpsOverlay = false;
    std::string frameStats; // --frame-stats FILE: the frames' statistics, written at exit
    std::string trace; // --trace FILE: the frames' phases and the workers' jobs as Chrome trace-event JSON
    std::string mic; // --mic: a WAV file, or "silence", fed to the microphone in place of the device; empty: the device
    std::string permission; // the microphone permission to start with: grant, deny or ask; empty: as remembered
    int dumpScene = -1; // build index of the scene to print; -1: none
    bool noAndroid = false; // --no-android: the app's Android bridges only log, as off Android
    std::string startScene; // --scene: the build order's scene (by name) to start at; empty: the first
    AdSettings ads; // --ads
    std::string analyticsStatus; // --analytics-status: what the analytics check reports; empty: Available
    bool noAds = false; // --no-ads: advertising off from the start, as a "no ads" purchase
    bool devPanel = false; // --dev-panel: the developer panel of the ads on the screens
    std::string videoDriver; // not an option: tests open windows on SDL's "offscreen" driver
    bool keepSdlRenderer = false; // not an option: benchmarks compare SDL's renderer on the CPU with ours

    // A sub-command that takes over the run ("prefs ..."): its name, its row of the table and its
    // own arguments.
    std::string subcommand;
    const HostCommand* command = nullptr;
    std::vector<std::string> subcommandArgs;

    // Returns -1 to go on, or the exit code to end with (0 after --help). Messages go to out
    // (help) and err (errors). commands: the sub-commands this host has (none: any is refused).
    int Parse(int argc, const char* const* argv, std::string& out, std::string& err,
        std::span<const HostCommand> commands = {});

    static bool ParseScreen(const std::string& text, int& width, int& height);
    static bool ParseRect(const std::string& text, Rect& rect);
    static std::optional<SystemLanguage> ParseLanguage(const std::string& code);
};

} // namespace quill
