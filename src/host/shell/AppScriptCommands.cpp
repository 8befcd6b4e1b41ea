// The app-facing expectations of the script runner.
#include "host/shell/AppScriptCommands.h"

#include "foundation/VToast.h"
#include "host/script/SceneQuery.h"
#include "host/script/ScriptRunner.h"
#include "host/shell/HostApp.h"
#include "host/shell/HostOptions.h"
#include "host/shell/HostPermissions.h"
#include "host/shell/HostScriptWorld.h"
#include "platform/audio/AudioListener.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/Microphone.h"
#include "platform/device/Device.h"
#include "platform/prefs/PrefsStore.h"
#include "platform/prefs/ReadOnlyPrefs.h"
#include "platform/scene/Engine.h"
#include "platform/scene/SceneObject.h"
#include "platform/time/Time.h"

#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

namespace quill {

namespace {
// Registers script commands that act on or check the running app: sounds, toasts, preferences,
// time scale, permissions, screen size and layout. A command may pair a check, which judges the
// words alone before the script starts, with an action that reads the live app when its line is
// reached. Both answer with an empty text for success and a message otherwise. Actions parse their
// words again and ignore the parser's result, because the check has already accepted them. The
// words after "expect" and its subject are cut out here, and a line without any gives an empty
// list.
std::vector<std::string> ExpectArgs(const ScriptLine& line)
{
    if (line.words.size() <= 2) return {};
    return { line.words.begin() + 2, line.words.end() };
}

// Four significant digits keep messages short, so two large values can differ by more than the
// tolerance and still print alike: 1234.1 and 1234.2 both give "1234".
std::string Number(float v)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.4g", static_cast<double>(v));
    return text;
}

std::string CheckNumber(const std::string& word)
{
    float v = 0;
    if (!ScriptParser::ReadFloat(word, v) || !std::isfinite(v)) return "'" + word + "' is not a number";
    return {};
}

// "playing|stopped", then any of "pitch P" and "volume V", each once.
std::string CheckSound(const ScriptLine& line)
{
    // Reading a[1] relies on the minimum of two arguments given at registration.
    auto a = ExpectArgs(line);
    if (a[1] != "playing" && a[1] != "stopped") return "'" + a[1] + "' is neither playing nor stopped";
    // Target and state make two words and each option adds two, so a complete line has an even
    // count: "Music playing pitch" has three and is refused.
    if (a.size() % 2 != 0) return "a pitch or volume without its value";
    bool pitch = false, volume = false;
    for (size_t i = 2; i + 1 < a.size(); i += 2) {
        // Any word other than pitch binds to the volume flag here, which is harmless because the
        // next line returns before the flag is read or set.
        bool& seen = a[i] == "pitch" ? pitch : volume;
        if (a[i] != "pitch" && a[i] != "volume") return "'" + a[i] + "' is neither pitch nor volume";
        if (seen) return a[i] + " given twice";
        seen = true;
        std::string problem = CheckNumber(a[i + 1]);
        if (!problem.empty()) return problem;
    }
    return {};
}

std::string Near(const char* what, float seen, float wanted)
{
    // The tolerance is inclusive and absolute: with 1 wanted, 1.0005 passes and 1.002 gives
    // "expected pitch 1, saw 1.002". A NaN reading fails the comparison and is reported as a
    // mismatch.
    if (std::fabs(seen - wanted) <= AppScriptCommands::Tolerance) return {};
    return std::string("expected ") + what + " " + Number(wanted) + ", saw " + Number(seen);
}

// Every text pushed into the toast stream since the last "expect toast" (or the run's start).
struct ToastLog {
    std::vector<std::string> texts;
    // Declared after texts, so it is destroyed first, while the list its handler writes to still
    // exists.
    Subscription subscription;
};
} // namespace

// The actions keep a pointer to the world, so it must outlive the commands added to the runner.
void AppScriptCommands::Add(ScriptRunner& runner, HostScriptWorld& world)
{
    HostScriptWorld* host = &world;
    runner.AddCommand("expect sound",
        { 2, 6, "expect sound TARGET playing|stopped [pitch P] [volume V]", CheckSound,
            [host](const ScriptLine& l, ScriptWorld&) -> std::string {
                auto a = ExpectArgs(l);
                std::vector<SceneObject*> found = host->Matches(a[0]);
                // Exactly one match is required, so a check can't silently pass on the wrong
                // object of the same name.
                if (found.empty()) return "no object '" + a[0] + "'";
                if (found.size() > 1) return "'" + a[0] + "' is ambiguous";
                const AudioSource* source = found[0]->GetComponent<AudioSource>();
                if (!source) return "'" + a[0] + "' has no audio source";
                const bool wantPlaying = a[1] == "playing";
                if (source->IsPlaying() != wantPlaying) return wantPlaying ? "it is stopped" : "it is playing";
                // Options are compared in the order written, and the first mismatch ends the
                // command.
                for (size_t i = 2; i + 1 < a.size(); i += 2) {
                    float wanted = 0;
                    ScriptParser::ReadFloat(a[i + 1], wanted);
                    std::string problem = a[i] == "pitch" ? Near("pitch", source->Pitch(), wanted)
                                                          : Near("volume", source->Volume(), wanted);
                    if (!problem.empty()) return problem;
                }
                return {};
            } });

    // Shared ownership lets the action be copied inside std::function while every copy sees the
    // same log, and keeps the subscription alive as long as the command.
    auto toasts = std::make_shared<ToastLog>();
    // The handler holds a plain pointer: a shared one would let the log and its own subscription
    // keep each other alive.
    toasts->subscription = VToast::showEvent.Subscribe([log = toasts.get()](const std::string& text) {
        // Bounds the memory of a long run. Once 1000 texts are waiting, later toasts are dropped
        // until the next check empties the list.
        if (log->texts.size() < 1000) log->texts.push_back(text);
    });
    runner.AddCommand("expect toast",
        { 1, 1, "expect toast \"TEXT\"", nullptr, [toasts](const ScriptLine& l, ScriptWorld&) -> std::string {
             const std::string wanted = ExpectArgs(l)[0];
             // Each check uses up the whole list, whether it passes or fails. After toasts A and
             // B, "expect toast A" passes, and an "expect toast B" right after it finds nothing.
             // The clear is needed because a moved-from vector has no guaranteed content.
             std::vector<std::string> seen = std::move(toasts->texts);
             toasts->texts.clear();
             for (const std::string& t : seen)
                 if (t == wanted) return {};
             if (seen.empty()) return "no toast since the last check";
             return "no toast \"" + wanted + "\"; the last one was \"" + seen.back() + "\"";
         } });

    runner.AddCommand("expect no-pref",
        { 1, 1, "expect no-pref KEY", nullptr, [](const ScriptLine& l, ScriptWorld& w) -> std::string {
             std::string error;
             std::optional<std::string> value = w.Pref(ExpectArgs(l)[0], error);
             if (value) return "'" + ExpectArgs(l)[0] + "' holds " + *value;
             return {};
         } });

    // Shared by the two commands below, whose only argument is a number.
    auto numberCheck = [](const ScriptLine& l) { return CheckNumber(ExpectArgs(l)[0]); };
    runner.AddCommand(
        "expect time-scale", { 1, 1, "expect time-scale V", numberCheck, [](const ScriptLine& l, ScriptWorld&) {
                                  float wanted = 0;
                                  ScriptParser::ReadFloat(ExpectArgs(l)[0], wanted);
                                  return Near("time scale", Time::TimeScale(), wanted);
                              } });
    runner.AddCommand("expect listener-volume",
        { 1, 1, "expect listener-volume V", numberCheck, [](const ScriptLine& l, ScriptWorld&) {
             float wanted = 0;
             ScriptParser::ReadFloat(ExpectArgs(l)[0], wanted);
             return Near("listener volume", AudioListener::Volume(), wanted);
         } });
    runner.AddCommand("permission",
        { 1, 1, "permission grant|deny|reset",
            [](const ScriptLine& l) {
                HostPermissions::State state;
                // The word "ask" is turned away by name, whatever ParseState would make of it.
                // There is no "expect" prefix on this command, so its argument is words[1].
                if (l.words[1] == "ask" || !HostPermissions::ParseState(l.words[1], state))
                    return "'" + l.words[1] + "' is not grant, deny or reset";
                return std::string();
            },
            [host](const ScriptLine& l, ScriptWorld&) -> std::string {
                HostPermissions* permissions = host->App().Permissions();
                // Whether the service exists is known only from the running host, so this fails
                // the line when it runs, not during validation.
                if (!permissions) return "the host has no permission service";
                HostPermissions::State state = HostPermissions::State::Ask;
                HostPermissions::ParseState(l.words[1], state);
                permissions->Set(HostPermissions::Microphone, state);
                return {};
            } });
    runner.AddCommand("store",
        { 1, 1, "store read-only",
            [](const ScriptLine& l) {
                return l.words[1] == "read-only" ? std::string() : "'" + l.words[1] + "' is not read-only";
            },
            [](const ScriptLine&, ScriptWorld&) {
                ReadOnlyPrefs::FreezeCurrent();
                return std::string();
            } });
    runner.AddCommand("expect microphone",
        { 1, 1, "expect microphone open|closed",
            [](const ScriptLine& l) {
                const std::string w = ExpectArgs(l)[0];
                return w == "open" || w == "closed" ? std::string() : "'" + w + "' is neither open nor closed";
            },
            [](const ScriptLine& l, ScriptWorld&) -> std::string {
                const bool open = Microphone::IsRecording("");
                // Compares two yes-or-no answers, so "closed" passes exactly when nothing is
                // recording.
                if (open == (ExpectArgs(l)[0] == "open")) return {};
                return open ? "the microphone is open" : "the microphone is closed";
            } });
    runner.AddCommand("expect labels-fit",
        { 0, 0, "expect labels-fit", nullptr, [host](const ScriptLine&, ScriptWorld&) {
             std::vector<std::string> problems = SceneQuery::LabelFitProblems(host->App().GetEngine(), LabelMargin);
             // All problems are joined with "; " into one message, so a single run shows every
             // label at fault. No problems leave the text empty, which counts as success.
             std::string seen;
             for (const std::string& p : problems)
                 seen += (seen.empty() ? "" : "; ") + p;
             return seen;
         } });
    runner.AddCommand("screen",
        { 1, 1, "screen WxH",
            [](const ScriptLine& l) {
                // The parsed size is thrown away here; only the verdict matters, and the action
                // reads the size again.
                int w = 0, h = 0;
                return HostOptions::ParseScreen(l.words[1], w, h)
                    ? std::string()
                    : "'" + l.words[1] + "' is not a screen size WxH, each side 16 to 16384";
            },
            [host](const ScriptLine& l, ScriptWorld& scripted) -> std::string {
                int w = 0, h = 0;
                HostOptions::ParseScreen(l.words[1], w, h);
                if (!host->App().ResizeScreen(w, h)) return "the screen could not be made " + l.words[1];
                // One frame runs at the new size before the next command, so later expectations
                // don't look at a layout from before the change.
                scripted.StepFrame();
                return {};
            } });
    runner.AddCommand("expect on-screen", { 0, 0, "expect on-screen", nullptr, [host](const ScriptLine&, ScriptWorld&) {
                                               Engine& engine = host->App().GetEngine();
                                               // The safe area and the banner are looked up at each
                                               // check, so a preceding "screen" command or scene
                                               // change is taken into account.
                                               std::vector<std::string> problems = SceneQuery::PlacementProblems(
                                                   engine, Device::SafeArea(), engine.Find("AdsOverlay/AdBanner"));
                                               std::string seen;
                                               for (const std::string& p : problems)
                                                   seen += (seen.empty() ? "" : "; ") + p;
                                               return seen;
                                           } });
    runner.AddCommand("expect quit", { 0, 0, "expect quit", nullptr, [](const ScriptLine&, ScriptWorld&) {
                                          // Tests only that quitting was requested; the command
                                          // itself doesn't end the run.
                                          return Device::QuitRequested() ? std::string()
                                                                         : std::string("the app has not quit");
                                      } });
}

} // namespace quill
