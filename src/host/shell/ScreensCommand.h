// "quillmere screens --out DIR [--lang CODE...]": every screen and popup of the app rendered to
// PNG files, headless, one fresh run per state and language (DIR/STATE-LANG.png). Each state is
// a short script from a fresh data folder; a state whose objects this build lacks is reported
// and skipped, the others are still rendered.
#pragma once

#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace quill {

class HostOptions;
class ScriptRunner;
struct HostServices;

class ScreensCommand {
public:
    struct State {
        std::string name; // the file's first part: "menu" -> menu-en.png
        std::vector<std::pair<std::string, int>> prefs; // stored before the run
        std::string script; // lines that bring it on screen; the screenshot follows
        std::string ads = "interstitial=nofill"; // the ad network's words: no interstitial covers the screen
    };
    static const std::vector<State>& States(); // the list of what is rendered, in order

    // Each run is a HostApp with the services the program runs with; the states' stored values
    // go into their store.
    static int Run(const std::vector<std::string>& args, const HostOptions& globals, const HostServices& services,
        std::ostream& out, std::ostream& err);
    static std::string Help();

    // `reload`: the current scene loaded again. `wait-for TARGET SECONDS`: frames until the target is visible (the
    // picture encoder settled each frame, so a share sheet that waits for its file comes in the same frame every run).
    static void AddScriptCommands(ScriptRunner& runner);
};

} // namespace quill
