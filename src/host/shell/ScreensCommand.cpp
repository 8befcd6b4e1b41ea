// The screens command: the states, their runs, the report.
#include "host/shell/ScreensCommand.h"

#include "host/script/ScriptParser.h"
#include "host/script/ScriptRunner.h"
#include "host/script/ScriptWorld.h"
#include "host/shell/HostApp.h"
#include "host/shell/HostOptions.h"
#include "platform/capture/PngWorker.h"
#include "platform/device/Device.h"
#include "platform/log/Log.h"
#include "platform/prefs/PrefsBackend.h"
#include "platform/prefs/PrefsText.h"
#include "platform/resources/Resources.h"
#include "platform/scene/Engine.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace quill {

namespace fs = std::filesystem;

// Both Help and Run walk this table, so an entry added here is listed and rendered without further
// changes. Each script starts from an empty data folder and walks to its screen by itself: only
// "policy" stores nothing first, and the others store PrivacyPolicyAccepted. Run replaces
// {assets}, which stands inside quotes here, and appends the screenshot line, so no entry has one.
// An entry that leaves out ads keeps the default of State; "ad-interstitial" passes an empty
// string to be free of it.
const std::vector<ScreensCommand::State>& ScreensCommand::States()
{
    // A voice for the scans: one of the app's own phrase clips fed to the microphone.
    static const std::vector<State> states = {
        { "policy", {}, "wait 0.6\nexpect visible PolicyWindowPortrait\n" },
        { "menu", { { "PrivacyPolicyAccepted", 1 } }, "wait 1.5\nexpect visible MenuScreen\n" },
        { "choose", { { "PrivacyPolicyAccepted", 1 } },
            "wait 1.5\ntap btnPlay\nwait 1\nexpect visible ChooseScreen\n" },
        { "voice-scan-sound", { { "PrivacyPolicyAccepted", 1 } },
            "wait 1.5\ntap btnPlay\nwait 1\ntap ModeButton0\nwait 1\nexpect visible RecordButton\n" },
        { "voice-scan-text", { { "PrivacyPolicyAccepted", 1 } },
            "wait 1.5\ntap btnPlay\nwait 1\ntap ModeButton1\nwait 1\nexpect visible RecordButton\n" },
        { "scanning", { { "PrivacyPolicyAccepted", 1 } },
            "wait 1.5\ntap btnPlay\nwait 1\ntap ModeButton0\nwait 1\nmic \"{assets}/sound/phrase_0.ogg\"\n"
            "hold RecordButton 1.5\nwait 0.8\nexpect visible LoadIndicator\n" },
        { "result", { { "PrivacyPolicyAccepted", 1 } },
            "wait 1.5\ntap btnPlay\nwait 1\ntap ModeButton1\nwait 1\nmic \"{assets}/sound/phrase_0.ogg\"\n"
            "hold RecordButton 1.5\nwait 3\nexpect visible ResultPanel\n" },
        { "result-sound", { { "PrivacyPolicyAccepted", 1 } },
            "wait 1.5\ntap btnPlay\nwait 1\ntap ModeButton0\nwait 1\nmic \"{assets}/sound/phrase_0.ogg\"\n"
            "hold RecordButton 1.5\nwait 3\nexpect visible PlayResultButton\n" },
        { "sound-board", { { "PrivacyPolicyAccepted", 1 } },
            "wait 1.5\ntap btnPlay\nwait 1\ntap ModeButton2\nwait 1\nexpect visible SoundBoard\n" },
        { "board-playing", { { "PrivacyPolicyAccepted", 1 } },
            "wait 1.5\ntap btnPlay\nwait 1\ntap ModeButton2\nwait 1\ntap Item_0_2\nwait 0.22\n" },
        { "bonus-row", { { "PrivacyPolicyAccepted", 1 }, { "rubbish_star", 1 } },
            "wait 1.5\ntap btnPlay\nwait 1\ntap ModeButton2\nwait 1\nexpect visible Bonus0\n" },
        { "squeak-player", { { "PrivacyPolicyAccepted", 1 }, { "item3", 1 } },
            "wait 1.5\ntap btnPlay\nwait 1\ntap ModeButton3\nwait 1\nexpect visible SqueakPanel\n" },
        { "squeak-playing", { { "PrivacyPolicyAccepted", 1 }, { "item3", 1 } },
            "wait 1.5\ntap btnPlay\nwait 1\ntap ModeButton3\nwait 1\ntap Squeak1\nwait 0.22\n" },
        { "unlock-popup", { { "PrivacyPolicyAccepted", 1 } },
            "wait 1.5\ntap btnPlay\nwait 1\ntap ModeButton3\nwait 1\ntap Squeak5\nwait 0.6\nexpect visible Popup\n" },
        { "toast", { { "PrivacyPolicyAccepted", 1 } },
            "wait 1.5\ntap btnPlay\nwait 1\ntap ModeButton2\nwait 1\ntap btnSaveImage\nwait-for Toast 3\nwait 0.3\n" },
        { "share-sheet", { { "PrivacyPolicyAccepted", 1 } },
            "wait 1.5\ntap btnPlay\nwait 1\ntap ModeButton2\nwait 1\ntap btnShare\nwait-for ShareSheet 3\nframes 2\n" },
        { "ad-banner", { { "PrivacyPolicyAccepted", 1 } }, "wait 3\nexpect visible AdBanner\n" },
        { "ad-interstitial", { { "PrivacyPolicyAccepted", 1 } },
            "wait 3\ntap btnPlay\nwait 1\ntap btnBack2\nwait-for AdInterstitial 5\nwait 0.5\n", "" },
        { "ad-rewarded", { { "PrivacyPolicyAccepted", 1 } },
            "wait 3\ntap btnPlay\nwait 1\ntap ModeButton3\nwait 1\ntap Squeak5\nwait 0.6\ntap PopupYes\n"
            "wait-for AdRewarded 5\nwait 0.5\n" },
    };
    return states;
}

// The state names are joined from the table at each call, so the help text follows States() by
// itself.
std::string ScreensCommand::Help()
{
    std::string states;
    for (const State& s : States())
        states += (states.empty() ? "" : ", ") + s.name;
    return "Usage: quillmere screens --out DIR [--lang CODE...] [--only STATE...]\n"
           "\n"
           "Renders every screen and popup of the app, headless, to DIR/STATE-LANG.png: one fresh\n"
           "run per state and language (default: en and ru), each from an empty data folder.\n"
           "States: "
        + states
        + ".\n"
          "A state this build cannot reach is reported and skipped; the others are rendered.\n"
          "Exit code: 0 all rendered, 1 some not, 2 usage.\n"
          "\n"
          "Examples:\n"
          "  quillmere screens --out docs/screens\n"
          "  quillmere screens --out /tmp/shots --lang de --lang ja\n"
          "  quillmere screens --out /tmp/shots --only policy --only menu\n"
          "  quillmere screens --out /tmp/tablet --screen 1536x2048 --dpi 320   (any shape of screen)\n";
}

// Each command gives its fewest and most arguments, a usage line, an optional check of the line
// and the function that runs it. An empty string means success, and other text is the error. Word
// 0 of a line is the command itself, so the arguments of `wait-for` are words 1 and 2.
void ScreensCommand::AddScriptCommands(ScriptRunner& runner)
{
    // `reload`: the current scene loaded again (after `lang CODE`, its texts come in the new
    // language); one frame, at whose end the load happens.
    runner.AddCommand("reload", { 0, 0, "reload", nullptr, [](const ScriptLine&, ScriptWorld& world) {
                                     Engine& engine = Engine::Current();
                                     // A negative index means no scene is active, and the index is
                                     // about to be handed back to LoadScene, so this is tested
                                     // first.
                                     if (engine.ActiveSceneIndex() < 0) return std::string("no scene is loaded");
                                     engine.LoadScene(engine.ActiveSceneIndex());
                                     world.StepFrame();
                                     return std::string();
                                 } });
    runner.AddCommand("wait-for",
        { 2, 2, "wait-for TARGET SECONDS",
            [](const ScriptLine& l) {
                // The whole word has to be a number: strtod leaves end at the first character it
                // did not use, so "3s" stops at the "s" and is refused. An empty word reads as 0
                // and fails s > 0, "nan" fails both comparisons, and 600 itself is still accepted.
                char* end = nullptr;
                const double s = std::strtod(l.words.at(2).c_str(), &end);
                return *end == '\0' && s > 0 && s <= 600 ? std::string()
                                                         : "'" + l.words[2] + "' is not a time from 0 to 600 seconds";
            },
            [](const ScriptLine& l, ScriptWorld& world) {
                const int frames = ScriptRunner::FramesFor(std::strtof(l.words.at(2).c_str(), nullptr));
                // The target is looked for once more than frames are stepped, so the last frame
                // also counts. With frames = 3 it looks at i = 0, 1, 2 and 3 and steps after the
                // first three. A target that is already visible costs no frame at all.
                for (int i = 0; i <= frames; ++i) {
                    TargetInfo t = world.FindTarget(l.words[1]);
                    // A target that exists but is covered by something else is not visible yet, so
                    // the wait goes on.
                    if (t.status == TargetStatus::Found && t.hiddenBy.empty()) return std::string();
                    // An ambiguous name fails at once instead of using up the whole time.
                    if (t.status == TargetStatus::Ambiguous) return "'" + l.words[1] + "' is ambiguous";
                    if (i == frames) break;
                    PngWorker::Shared().WaitIdle();
                    world.StepFrame();
                }
                return "'" + l.words[1] + "' still not visible after " + l.words[2] + " s";
            } });
}

// The arguments are all checked before anything is made on disk, and a usage error returns 2. A
// folder that cannot be made returns 1, as does a state that did not render. Runs go one after
// another, language by language, because they share settings of the process: the data folder of
// Device, the pictures variable and the echo of the log.
int ScreensCommand::Run(const std::vector<std::string>& given, const HostOptions& globals, const HostServices& services,
    std::ostream& out, std::ostream& err)
{
    std::string outDir;
    std::vector<std::string> langs, only;
    std::vector<std::string> args; // "--lang=ja" as "--lang ja"
    for (const std::string& a : given) {
        // Only the first "=" splits, so "--out=a=b" becomes "--out" and "a=b". Only the three
        // options known here are split; another word with "=" stays whole and is reported as
        // unexpected below.
        const size_t eq = a.find('=');
        const std::string name = a.substr(0, eq);
        if (eq != std::string::npos && (name == "--out" || name == "--lang" || name == "--only")) {
            args.push_back(name);
            args.push_back(a.substr(eq + 1));
        } else {
            args.push_back(a);
        }
    }
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--help" || args[i] == "-h") {
            out << Help();
            return 0;
        }
        // An option that stands last has no value after it, so it skips this branch and ends in
        // the "unexpected" error.
        if ((args[i] == "--out" || args[i] == "--lang" || args[i] == "--only") && i + 1 < args.size()) {
            const std::string& value = args[i + 1];
            if (args[i] == "--out") {
                outDir = value;
            } else if (args[i] == "--lang") {
                langs.push_back(value);
            } else {
                bool known = false;
                // An unknown state name is refused here, since the loop below would otherwise
                // match nothing and report a success with no pictures.
                for (const State& s : States())
                    known = known || s.name == value;
                if (!known) {
                    err << "screens: no state '" << value << "'\n" << Help();
                    return 2;
                }
                only.push_back(value);
            }
            // Steps over the value, which the loop would otherwise read as an option of its own.
            ++i;
            continue;
        }
        err << "screens: unexpected '" << args[i] << "'\n" << Help();
        return 2;
    }
    // A --lang given to this command wins over the global one, and the pair of defaults applies
    // only when neither is set.
    if (langs.empty() && !globals.lang.empty()) langs.push_back(globals.lang);
    if (langs.empty()) langs = { "en", "ru" };
    // Every code is checked before the first run, so a typing error in the last one does not show
    // up only after the others have rendered.
    for (const std::string& lang : langs) {
        if (!HostOptions::ParseLanguage(lang)) {
            err << "screens: unknown language code " << PrefsText::Quote(lang) << "\n";
            return 2;
        }
    }
    if (outDir.empty()) {
        err << "screens: --out DIR is required\n" << Help();
        return 2;
    }
    // Without a folder from the global options, the assets come from the path fixed when the
    // program was built.
    const std::string assets = globals.assets.empty() ? std::string(QUILL_SOURCE_ASSETS) : globals.assets;
    // Paths go into the generated scripts as quoted words; a line feed cannot be one.
    const std::optional<std::string> quotedAssets = ScriptParser::Quote(assets);
    // The absolute form is checked as well as the given one, since the current folder's own name
    // may hold the line feed. After this loop quotedAssets is known to have a value, and so has
    // the quoted path of each shot, which is built from the absolute outDir.
    for (const std::string* path : std::initializer_list<const std::string*> { &outDir, &assets }) {
        if (!ScriptParser::Quote(*path) || !ScriptParser::Quote(fs::absolute(*path).string())) {
            err << "screens: " << (path == &outDir ? "--out" : "the assets folder") << " " << PrefsText::Quote(*path)
                << " holds a line feed, which no script word can hold\n";
            return 2;
        }
    }
    std::error_code ec;
    // A folder that already exists is no error here, so a later call can render into the same one
    // again.
    fs::create_directories(outDir, ec);
    if (ec) {
        err << "screens: cannot make '" << outDir << "': " << ec.message() << "\n";
        return 1;
    }
    // Made absolute because the path is written into the scripts, where it has to mean the same
    // folder whatever the run resolves relative paths against.
    const fs::path outPath = fs::absolute(outDir);
    // The runs' data folders, in a folder made new for this command (no name another could hold).
    std::string pattern = (fs::temp_directory_path() / "quillmere-screens-XXXXXX").string();
    // mkdtemp writes the letters it chose over the six X in place, so the buffer must be writable,
    // and afterwards pattern is the name of the new folder.
    if (!::mkdtemp(pattern.data())) {
        err << "screens: cannot make a work folder like " << pattern << "\n";
        return 1;
    }
    const fs::path work = pattern;
    // Gallery saves go to a folder of the run, never into the user's own pictures.
    ::setenv("XDG_PICTURES_DIR", (work / "pictures").c_str(), 1);

    const auto started = std::chrono::steady_clock::now();
    int rendered = 0, missing = 0;
    for (const std::string& lang : langs) {
        for (const State& state : States()) {
            // No --only means all states. A state named twice still runs once per language,
            // because the table is walked and not the list of names.
            if (!only.empty() && std::find(only.begin(), only.end(), state.name) == only.end()) continue;
            const fs::path data = work / (state.name + "-" + lang);
            // The same language given twice leads to the same folder name, so what the earlier run
            // stored is cleared before this one starts.
            fs::remove_all(data, ec);
            fs::create_directories(data, ec);
            // The values go in through the same kind of store the app will open. The backend is
            // released at the end of this block, before the app starts on the same folder.
            if (!state.prefs.empty()) {
                Device::SetDataFolder(data); // where the store of the run opens
                std::unique_ptr<PrefsBackend> prefs = services.prefs();
                for (const auto& [key, value] : state.prefs)
                    prefs->Set(key, std::int32_t(value));
            }
            const fs::path shot = outPath / (state.name + "-" + lang + ".png");
            std::string script = state.script;
            // Inside a quoted word of the template: the folder's text with the word's escapes.
            const std::string inWord = quotedAssets->substr(1, quotedAssets->size() - 2);
            // The marker is 8 characters long. The search goes on behind the inserted text, so an
            // assets path that itself contains "{assets}" is not replaced again and the loop ends.
            for (size_t at = 0; (at = script.find("{assets}", at)) != std::string::npos; at += inWord.size())
                script.replace(at, 8, inWord);
            // The screenshot comes as the last line, so it shows the screen the state's own lines
            // have led to.
            script += "screenshot " + ScriptParser::Quote(shot.string()).value() + "\n";
            const fs::path scriptFile = data / "state.script";
            // The stream is a temporary that closes at the end of this statement, so the script is
            // completely written before the app reads it.
            std::ofstream(scriptFile) << script;

            // A copy of the global options, so that settings such as the screen's size reach each
            // run. The lines below replace what has to be the same for every picture or differs
            // between runs.
            HostOptions options = globals;
            options.headless = true;
            options.seed = 1;
            options.dataDir = data.string();
            options.script = scriptFile.string();
            options.lang = lang;
            // The code as text and its parsed form are separate options, so both are set to the
            // language of this run.
            options.language = HostOptions::ParseLanguage(lang);
            options.permission = "grant";
            // Ad words from the command line win over those of the state.
            if (options.ads.empty()) options.ads = state.ads;
            // The global options were read for a call of this command, so the subcommand is
            // emptied to make the run an ordinary one of the app.
            options.subcommand.clear();
            // Collects the log of this run, from which the reason of a failure is taken below. The
            // echo is off meanwhile, so that the app's own lines do not mix with the report.
            LogCapture log;
            Log::SetEchoToStderr(false);
            int code = 0;
            {
                // The block ends the app's life before the echo comes back and the errors are
                // read, so what it logs while closing is still captured, and the next run starts
                // with no app alive.
                HostApp app(services);
                code = app.Run(options);
            }
            Log::SetEchoToStderr(true);
            if (code == 0) {
                ++rendered;
                out << "rendered " << shot.string() << "\n";
            } else {
                ++missing;
                // A picture left at this path, perhaps by an earlier call, must not pass for the
                // result of a run that failed.
                fs::remove(shot, ec);
                std::vector<std::string> errors = log.Errors();
                // The last error logged is given as the reason, with a general text when the run
                // logged none.
                std::string why = errors.empty() ? std::string("the run failed") : errors.back();
                // Cuts off the path of the work folder before the script's name, as that folder is
                // deleted at the end and would tell the reader nothing.
                if (auto at = why.find("state.script:"); at != std::string::npos) why = why.substr(at);
                err << "not rendered: " << state.name << "-" << lang << ": " << why << "\n";
            }
        }
    }
    fs::remove_all(work, ec);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    out << rendered << " rendered, " << missing << " not rendered, in " << seconds << " s\n";
    return missing == 0 ? 0 : 1;
}

} // namespace quill
