// Command-line parsing of the host.
#include "host/shell/HostOptions.h"

#include "host/script/ScriptParser.h"
#include "host/shell/HostCommand.h"
#include "localization/DTextSource.h"
#include "platform/ads/LocalAdNetwork.h"
#include "platform/analytics/Analytics.h"
#include "platform/prefs/PrefsText.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <sstream>

namespace quill {

// Every assignment starts over: the configuration is reset before parsing, so no setting of
// earlier words survives into the new one. The words are kept as given, and what ParseSettings
// returns is kept as the error, where an empty string means the words were accepted.
AdSettings& AdSettings::operator=(std::string words)
{
    _words = std::move(words);
    _config = {};
    _error = LocalAdNetwork::ParseSettings(_words, _config);
    return *this;
}

// Splits at the first x of either case, so "1080x1920" gives 1080 and 1920. The outputs are
// written only after both sides have passed, so on false the caller's width and height still hold
// what they held before.
bool HostOptions::ParseScreen(const std::string& text, int& width, int& height)
{
    const size_t x = text.find_first_of("xX");
    if (x == std::string::npos) return false;
    // Read wide and narrowed last: the range test below runs on the full value, so the casts to
    // int cannot lose digits.
    long long w = 0, h = 0;
    if (!ScriptParser::ReadInt(text.substr(0, x), w) || !ScriptParser::ReadInt(text.substr(x + 1), h)) return false;
    if (w < 16 || h < 16 || w > 16384 || h > 16384) return false;
    width = static_cast<int>(w);
    height = static_cast<int>(h);
    return true;
}

// Reads exactly four numbers parted by commas and writes rect only when all of them are good.
bool HostOptions::ParseRect(const std::string& text, Rect& rect)
{
    float v[4] {};
    size_t start = 0;
    for (int i = 0; i < 4; ++i) {
        size_t comma = text.find(',', start);
        // The first three numbers must have a comma after them and the fourth must not. "0,0,100"
        // fails at i = 2, where no comma is left, and "0,0,100,200,5" fails at i = 3, where one
        // still is.
        if ((i < 3) != (comma != std::string::npos)) return false;
        std::string part = text.substr(start, i < 3 ? comma - start : std::string::npos);
        if (!ScriptParser::ReadFloat(part, v[i])) return false;
        // After the fourth number comma is npos and this wraps to 0, which does no harm because
        // the loop ends there.
        start = comma + 1;
    }
    // Only the width and height are held to 0 or more; x and y may be negative, and an empty area
    // passes.
    if (v[2] < 0 || v[3] < 0) return false;
    rect = { v[0], v[1], v[2], v[3] };
    return true;
}

std::optional<SystemLanguage> HostOptions::ParseLanguage(const std::string& code)
{
    return DTools::DTextSource::LanguageFromCode(code);
}

namespace {

// CLI11's own number checks print their bounds as 300-digit doubles; these say what is wanted.
const CLI::Validator WholeNumber(
    [](std::string& v) {
        long long n = -1;
        const auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), n);
        // A CLI11 check answers with an empty string for a good value and with the message
        // otherwise. The end test refuses trailing text: "12a" stops at the a. Empty, signed-plus
        // and overflowing input is refused through ec or the end test.
        return ec == std::errc() && end == v.data() + v.size() && n >= 0
            ? std::string()
            : "expected a whole number of 0 or more, not '" + v + "'";
    },
    "N >= 0");

const CLI::Validator PositiveValue(
    [](std::string& v) {
        char* end = nullptr;
        const double x = std::strtod(v.c_str(), &end);
        // strtod also reads "inf" and "nan" and turns "1e999" into infinity, so isfinite is needed
        // besides the sign test. The end test refuses a unit, as in "420dpi".
        return !v.empty() && *end == '\0' && std::isfinite(x) && x > 0 ? std::string()
                                                                       : "expected a number above 0, not '" + v + "'";
    },
    "X > 0");

// Whether a global option (its name before any "=") takes a value of its own.
bool TakesValue(CLI::App& app, const std::string& arg, bool& known)
{
    // Without a "=" find gives npos and the whole word is the name. For "--lang=de" the name is
    // "--lang": known is set, but the result is false because the value is already attached and
    // the next word must not be taken with it.
    const std::string name = arg.substr(0, arg.find('='));
    const CLI::Option* option = app.get_option_no_throw(name);
    // CLI11 registers the help flag itself, so it would be found here; it is kept out because it
    // is not an option to move in front of a tool.
    known = option != nullptr && name != "--help" && name != "-h";
    return known && option->get_type_size() != 0 && arg.find('=') == std::string::npos;
}

// Global options may stand on either side of a tool's name ("prefs list --data-dir D"): those
// after it, up to a "--", are moved before it, so the tool sees only its own arguments. Returns
// the tool whose help was asked for ("prefs --help"), or none.
const HostCommand* MoveGlobalOptions(
    CLI::App& app, std::span<const HostCommand> commands, std::vector<std::string>& args)
{
    size_t at = 0;
    for (; at < args.size(); ++at) {
        const std::string& a = args[at];
        if (a == "--") return nullptr;
        bool known = false;
        if (a.starts_with("-")) {
            // The option's value is stepped over so that it is not mistaken for the tool: in
            // "--data-dir prefs prefs list" the second "prefs" is the one found.
            if (TakesValue(app, a, known)) ++at;
            continue;
        }
        // A first plain word that names no tool leaves args untouched, for CLI11 to judge.
        if (!HostCommand::Find(commands, a)) return nullptr;
        break;
    }
    // When the last word is an option still missing its value, at has been stepped twice and
    // stands one past size(), hence >= and not ==.
    if (at >= args.size()) return nullptr;
    const HostCommand* tool = HostCommand::Find(commands, args[at]);
    // What stands before the tool is already in place and keeps its order; moved options are
    // appended after it. "prefs list --data-dir D" ends as "--data-dir D prefs list".
    std::vector<std::string> global(args.begin(), args.begin() + static_cast<std::ptrdiff_t>(at)), own;
    bool help = false;
    for (size_t i = at + 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--") {
            // The "--" itself stays with the words after it, and none of them is examined, so even
            // a global option's name there reaches the tool.
            own.insert(own.end(), args.begin() + static_cast<std::ptrdiff_t>(i), args.end());
            break;
        }
        if (a == "--help" || a == "-h") {
            help = true;
            continue;
        }
        bool known = false;
        const bool value = TakesValue(app, a, known);
        const std::string name = a.substr(0, a.find('='));
        // The comparison uses the name without its value, so "--lang=de" and "--lang de" both stay
        // with a tool that lists --lang as its own.
        if (!known || std::find(tool->own.begin(), tool->own.end(), name) != tool->own.end()) {
            own.push_back(a); // the tool's own: its value, the next word, goes with it as any other
            continue;
        }
        global.push_back(a);
        // The value travels with its option. If the option is the last word it moves alone, and
        // CLI11 reports the missing value.
        if (value && i + 1 < args.size()) global.push_back(args[++i]);
    }
    global.push_back(tool->name);
    global.insert(global.end(), own.begin(), own.end());
    args = std::move(global);
    return help ? tool : nullptr;
}

// The advertising and analytics options, kept together.
void AddAdsOptions(CLI::App& app, HostOptions& o, std::string& adsWords)
{
    // The words are read here, once, into o.ads; adsWords is only where CLI11 puts them.
    const CLI::Validator AdsSettings(
        [&o](std::string& v) {
            o.ads = v;
            const std::string& error = o.ads.Error();
            // Cuts the message after its first ": ", since CLI11 puts the option's name in front
            // of a check's message itself. This relies on the message having such a prefix.
            return error.empty() ? std::string() : error.substr(error.find(':') + 2);
        },
        "SETTINGS");
    app.add_option("--ads", adsWords,
           "The local ad network's outcomes, words of banner=fill|nofill interstitial=fill|nofill|fail "
           "rewarded=manual|watch|skip|nofill|fail latency=S video=S auto-close=S (defaults: everything fills "
           "after 0.3 s, videos of 5 s, manual; auto-close=0: the person closes an interstitial); quote several "
           "words: --ads \"rewarded=watch latency=1\"")
        ->check(AdsSettings);
    // One list serves both the help text and the membership check, so the two cannot differ.
    std::vector<std::string> statuses = Analytics::StatusNames();
    app.add_option(
           "--analytics-status", o.analyticsStatus,
           "What the analytics dependency check reports (default Available): " +
               [&] {
                   std::string all;
                   for (const std::string& s : statuses)
                       all += (all.empty() ? "" : ", ") + s;
                   return all;
               }())
        ->check(CLI::IsMember(statuses));
    app.add_flag("--no-ads", o.noAds, "Advertising off from the start, as a purchase of \"no ads\" would do");
    app.add_flag("--dev-panel", o.devPanel,
        "Show the developer panel of the ads on the screens (a paced interstitial, the start interstitial, a rewarded "
        "video whose result is logged)");
}

} // namespace

// Returns -1 when the run should go on, 0 when help was written to out, and 2 after a usage error
// written to err. The members are filled as parsing proceeds, so after a 2 some may already be
// changed.
int HostOptions::Parse(
    int argc, const char* const* argv, std::string& out, std::string& err, std::span<const HostCommand> commands)
{
    CLI::App app { "Quillmere: the app in a phone-shaped window, or headless for scripts and checks", "quillmere" };
    std::string screen, safe, adsWords;
    long long seedValue = 0;
    app.add_flag("--headless", headless, "Run without a window (a software renderer on a surface)");
    app.add_option("--frames", frames, "Stop after this many frames (0: run until quit)")->check(WholeNumber);
    app.add_option("--script", script, "Run a script of commands at a fixed step of 1/60 s, then stop");
    app.add_option("--record", record,
        "Write the play in the window as a script that a headless run replays (microphone captures as WAV beside it)");
    app.add_option("--lang", lang,
        "Device language: a device code (en, ru, de, pt, ja, zh-CN...) or a dictionary column (EN RU DE PT JP CN)");
    app.add_option("--data-dir", dataDir,
        "Folder of the stored preferences and written files (default " + Device::DataFolder().string() + ")");
    app.add_option("--assets", assets, std::string("The assets folder (default ") + QUILL_SOURCE_ASSETS + ")");
    CLI::Option* seedOption
        = app.add_option("--seed", seedValue, "Seed of the engine's random source")->check(WholeNumber);
    app.add_option("--screen", screen,
        "Phone screen size in pixels, WxH, each side 16 to 16384 (default 1080x1920): any shape, a small phone "
        "(640x1136), a tablet (1536x2048 --dpi 320) or a phone on its side (1920x1080); give --dpi with it for "
        "a device of another density");
    app.add_option("--dpi", dpi, "Screen density in dots per inch (default 420)")->check(PositiveValue);
    app.add_option("--safe-area", safe, "Safe area x,y,w,h in screen pixels, origin bottom left");
    app.add_flag("--fps-overlay", fpsOverlay, "Draw the frame rate in a corner");
    app.add_option("--frame-stats", frameStats,
        "At exit, write the frames' statistics to FILE as JSON: frames, drawn, p50_ms, p90_ms, p99_ms, max_ms, "
        "mean_ms, and the five longest frames with the time of each phase");
    app.add_option("--trace", trace,
        "At exit, write each frame's phases and the workers' jobs to FILE as Chrome trace-event JSON (opens in "
        "Perfetto or chrome://tracing)");
    app.add_option("--permission", permission,
           "The microphone permission: grant, deny, or ask (forget the answer, so the app asks); remembered in the "
           "data folder")
        ->check(CLI::IsMember({ "grant", "deny", "ask" }));
    app.add_option("--mic", mic,
        "Feed this WAV file, or silence (--mic silence), to the microphone in place of the device, in a window or "
        "headless: a voice scan without a microphone");
    app.add_flag("--no-android", noAndroid,
        "Run as where Android is not available: sharing, saving to the gallery and vibration only log");
    AddAdsOptions(app, *this, adsWords);
    app.add_option("--scene", startScene,
        "Start at this scene of the build order (its name) instead of the first, e.g. the gallery fixture");
    app.add_option("--dump-scene", dumpScene, "Print scene N of the build order as JSON with every field, and exit")
        ->check(WholeNumber);
    app.footer(std::string(commands.empty()
                       ? ""
                       : "Sub-commands take these options on either side of their name (quillmere prefs list "
                         "--data-dir DIR);\n\"quillmere SUB-COMMAND --help\" lists a sub-command's commands, "
                         "arguments and examples.\n")
        + "A run stops on Ctrl-C, or when its window is closed.");

    // Tools that take over the run; each reads its own arguments.
    std::vector<CLI::App*> toolCommands;
    for (const HostCommand& tool : commands) {
        CLI::App* sub = app.add_subcommand(tool.name, tool.summary);
        // From the tool's name on, CLI11 stops interpreting and leaves the words for remaining().
        // That is why global options have to be moved in front of the name first.
        sub->prefix_command();
        sub->set_help_flag(); // "TOOL --help" is answered below, with the tool's own help
        toolCommands.push_back(sub);
    }

    // Skips the program's name; the min keeps the range valid and empty when argc is 0.
    std::vector<std::string> args(argv + std::min(argc, 1), argv + argc);
    // Has to come after every add_option and add_flag above, because TakesValue asks app which
    // options exist and which take a value.
    if (const HostCommand* tool = MoveGlobalOptions(app, commands, args)) {
        out += tool->help();
        return 0;
    }
    std::reverse(args.begin(), args.end()); // CLI11 takes a vector in reverse order

    try {
        app.parse(args);
    } catch (const CLI::ParseError& e) {
        std::ostringstream o, e2;
        // exit() sorts the outcome into the two streams, help to the first and errors to the
        // second, and gives 0 for help.
        const int code = app.exit(e, o, e2);
        out += o.str();
        // The message repeats what was typed: control characters in it are escaped, line by line.
        std::istringstream lines(e2.str());
        for (std::string line; std::getline(lines, line);)
            err += PrefsText::Escape(line) + "\n";
        return code == 0 ? 0 : 2; // --help is not an error; every usage error exits 2
    }
    for (CLI::App* sub : toolCommands) {
        if (!sub->parsed()) continue;
        subcommand = sub->get_name();
        // This points into the caller's table, so the table must outlive any use of command.
        command = HostCommand::Find(commands, subcommand);
        subcommandArgs = sub->remaining();
    }
    if (!screen.empty() && !ParseScreen(screen, screenWidth, screenHeight)) {
        err += "--screen: expected WxH in pixels, like 1080x1920, not '" + PrefsText::Escape(screen) + "'\n";
        return 2;
    }
    if (!safe.empty()) {
        Rect r;
        if (!ParseRect(safe, r)) {
            err += "--safe-area: expected x,y,w,h in screen pixels, not '" + PrefsText::Escape(safe) + "'\n";
            return 2;
        }
        safeArea = r;
    }
    if (!lang.empty()) {
        language = ParseLanguage(lang);
        if (!language) {
            err += "--lang: unknown language code '" + PrefsText::Escape(lang) + "'\n";
            return 2;
        }
    }
    // The count tells "--seed 0" from no seed at all. WholeNumber has already refused negatives,
    // so the cast keeps the value.
    if (seedOption->count() > 0) seed = static_cast<std::uint64_t>(seedValue);
    // --frames 0 means until quit, the same as leaving it out, so it may go with --record.
    if (!record.empty() && (!script.empty() || headless || frames > 0)) {
        err += "--record: records a person's play in the window; it does not go with --script, --headless or "
               "--frames\n";
        return 2;
    }
    return -1;
}

} // namespace quill
