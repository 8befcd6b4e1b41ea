// Command-line parsing of the host.
#include "host/HostOptions.h"

#include "host/ScriptParser.h"

#include <CLI/CLI.hpp>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <sstream>

namespace quill {

// Splits at the first x or X, so "1080x1920" gives "1080" and "1920". width and height are written
// at the end, so a false return leaves the caller's values as they were.
bool HostOptions::ParseScreen(const std::string& text, int& width, int& height)
{
    const size_t x = text.find_first_of("xX");
    if (x == std::string::npos) return false;
    long long w = 0, h = 0;
    if (!ScriptParser::ReadInt(text.substr(0, x), w) || !ScriptParser::ReadInt(text.substr(x + 1), h)) return false;
    // Both bounds are allowed: 16 and 16384 pass, 15 and 16385 do not. The test comes before the
    // casts to int, which could cut a huge number down.
    if (w < 16 || h < 16 || w > 16384 || h > 16384) return false;
    width = static_cast<int>(w);
    height = static_cast<int>(h);
    return true;
}

bool HostOptions::ParseRect(const std::string& text, Rect& rect)
{
    float v[4] {};
    size_t start = 0;
    for (int i = 0; i < 4; ++i) {
        size_t comma = text.find(',', start);
        // The first three parts must end at a comma and the fourth must have none after it:
        // "0,0,1080" fails at i = 2 and "0,0,1080,1920,5" at i = 3.
        if ((i < 3) != (comma != std::string::npos)) return false;
        std::string part = text.substr(start, i < 3 ? comma - start : std::string::npos);
        if (!ScriptParser::ReadFloat(part, v[i])) return false;
        start = comma + 1;
    }
    // A width or height of zero passes, and x and y may be negative. rect is still untouched when
    // this fails.
    if (v[2] < 0 || v[3] < 0) return false;
    rect = { v[0], v[1], v[2], v[3] };
    return true;
}

// An empty code and an unknown one both give nullopt, so Parse tests for an empty --lang itself
// before it treats nullopt as an error.
std::optional<SystemLanguage> HostOptions::ParseLanguage(const std::string& code)
{
    if (code.empty()) return std::nullopt;
    SystemLanguage language = Device::LanguageFromLocale(code);
    if (language == SystemLanguage::Unknown) return std::nullopt;
    return language;
}

namespace {

// CLI11's own number checks print their bounds as 300-digit doubles; these say what is wanted.
const CLI::Validator WholeNumber(
    [](std::string& v) {
        long long n = -1;
        const auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), n);
        // The number must fit a long long and use up the whole text: "12a" stops at the a, and
        // "+5" fails because from_chars takes no plus sign. CLI11 reads an empty result as a pass
        // and other text as the error message.
        return ec == std::errc() && end == v.data() + v.size() && n >= 0
            ? std::string()
            : "expected a whole number of 0 or more, not '" + v + "'";
    },
    "N >= 0");

const CLI::Validator PositiveValue(
    [](std::string& v) {
        char* end = nullptr;
        const double x = std::strtod(v.c_str(), &end);
        // strtod stops at the first character it cannot use, so "420dpi" leaves end on the d and
        // is refused. isfinite turns away "inf" and "nan", which strtod accepts.
        return !v.empty() && *end == '\0' && std::isfinite(x) && x > 0 ? std::string()
                                                                       : "expected a number above 0, not '" + v + "'";
    },
    "X > 0");

} // namespace

// Returns -1 when the run should go on, 0 after help and 2 for a usage error, with the text added
// to out or err. Options bound to members are stored during the parse, so some may have changed
// even when 2 comes back.
int HostOptions::Parse(int argc, const char* const* argv, std::string& out, std::string& err)
{
    CLI::App app { "Quillmere: the app in a phone-shaped window, or headless for scripts and checks", "quillmere" };
    std::string screen, safe;
    long long seedValue = 0;
    app.add_flag("--headless", headless, "Run without a window (a software renderer on a surface)");
    app.add_option("--frames", frames, "Stop after this many frames (0: run until quit)")->check(WholeNumber);
    app.add_option("--script", script, "Run a script of commands at a fixed step of 1/60 s, then stop");
    app.add_option("--lang", lang, "Device language code (en, ru, de, pt, ja, zh-CN...)");
    app.add_option("--data-dir", dataDir, "Folder of the stored preferences and written files");
    app.add_option("--assets", assets, "The assets folder");
    CLI::Option* seedOption
        = app.add_option("--seed", seedValue, "Seed of the engine's random source")->check(WholeNumber);
    app.add_option("--screen", screen, "Phone screen size in pixels, WxH (default 1080x1920)");
    app.add_option("--dpi", dpi, "Screen density in dots per inch (default 420)")->check(PositiveValue);
    app.add_option("--safe-area", safe, "Safe area x,y,w,h in screen pixels, origin bottom left");
    app.add_flag("--fps-overlay", fpsOverlay, "Draw the frame rate in a corner");
    app.add_option("--permission", permission,
           "The microphone permission: grant, deny, or ask (forget the answer, so the app asks); remembered in the "
           "data folder")
        ->check(CLI::IsMember({ "grant", "deny", "ask" }));
    app.add_option("--dump-scene", dumpScene, "Print scene N of the build order as JSON with every field, and exit")
        ->check(WholeNumber);

    // Tools that take over the run; each reads its own arguments.
    const std::pair<const char*, const char*> tools[] = {
        { "prefs", "List, read, write or delete stored preferences: prefs list|get|set|delete [KEY [VALUE]]" },
        { "policy", "Convert a policy page as the app does and print the result as JSON: policy FILE" },
        { "dict",
            "Load a dictionary resource for a language and print its entries as JSON: dict FILE --lang CODE [KEY...]" },
    };
    std::vector<CLI::App*> toolCommands;
    for (const auto& [name, help] : tools) {
        CLI::App* sub = app.add_subcommand(name, help);
        // The tool stops parsing at the first word it does not know and keeps the rest as it
        // stands. In "dict FILE --lang de" the --lang therefore reaches the tool and leaves the
        // host's own lang alone.
        sub->prefix_command();
        toolCommands.push_back(sub);
    }

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        std::ostringstream o, e2;
        // exit writes help to the first stream and errors to the second; local streams bring both
        // to the caller's strings instead of the terminal.
        const int code = app.exit(e, o, e2);
        out += o.str();
        err += e2.str();
        return code == 0 ? 0 : 2; // --help is not an error; every usage error exits 2
    }
    for (CLI::App* sub : toolCommands) {
        if (!sub->parsed()) continue;
        subcommand = sub->get_name();
        subcommandArgs = sub->remaining();
    }
    if (!screen.empty() && !ParseScreen(screen, screenWidth, screenHeight)) {
        err += "--screen: expected WxH in pixels, like 1080x1920, not '" + screen + "'\n";
        return 2;
    }
    if (!safe.empty()) {
        Rect r;
        if (!ParseRect(safe, r)) {
            err += "--safe-area: expected x,y,w,h in screen pixels, not '" + safe + "'\n";
            return 2;
        }
        safeArea = r;
    }
    if (!lang.empty()) {
        language = ParseLanguage(lang);
        if (!language) {
            err += "--lang: unknown language code '" + lang + "'\n";
            return 2;
        }
    }
    // The count tells "--seed 0" from no seed at all, since seedValue is 0 in both cases.
    if (seedOption->count() > 0) seed = static_cast<std::uint64_t>(seedValue);
    return -1;
}

} // namespace quill
