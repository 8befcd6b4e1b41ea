// Script access to the live host.
#include "host/shell/HostScriptWorld.h"

#include "host/script/SceneQuery.h"
#include "host/script/ScriptRunner.h"
#include "host/shell/HostApp.h"
#include "host/shell/HostOptions.h"
#include "host/shell/HostShareSheet.h"
#include "localization/DLanguage.h"
#include "platform/audio/Microphone.h"
#include "platform/capture/PngCodec.h"
#include "platform/capture/ScreenCapture.h"
#include "platform/device/Input.h"
#include "platform/device/Random.h"
#include "platform/prefs/PrefsStore.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/TextureDecoder.h"

#include <SDL.h>
#include <cstdio>

namespace quill {

// Lets a script drive the running app and read its state. Pointer and back-key changes are turned
// into queued input events by comparing them with the state remembered from the previous call, and
// StepFrame advances the app by one fixed step. Look-ups by name or path go through Matches, which
// FindTarget and TextOf share so that both agree on what a target means. Problems come back as a
// status or an error text for the script to report. The app is held by reference and must outlive
// this object.
HostScriptWorld::HostScriptWorld(HostApp& app)
    : _app(app)
{
}

void HostScriptWorld::AddServiceCommands(ScriptRunner& runner)
{
    runner.AddCommand("mic", { 1, 1, "mic FILE | mic off", nullptr, [](const ScriptLine& l, ScriptWorld&) {
                                  const std::string& arg = l.words[1];
                                  if (arg == "off") {
                                      Microphone::FeedOff();
                                      return std::string();
                                  }
                                  std::string why;
                                  if (!Microphone::FeedFile(arg, &why))
                                      return "cannot feed '" + arg + "' to the microphone: " + why;
                                  return std::string();
                              } });
    AddSeedCommand(runner);
}

// seed N: the engine's random source starts again from N (a recorded play's first line).
void HostScriptWorld::AddSeedCommand(ScriptRunner& runner)
{
    runner.AddCommand("seed",
        { 1, 1, "seed N",
            [](const ScriptLine& l) {
                long long n = 0;
                return ScriptParser::ReadInt(l.words[1], n) && n >= 0 ? std::string()
                                                                      : "'" + l.words[1] + "' is not a seed";
            },
            [](const ScriptLine& l, ScriptWorld&) {
                long long n = 0;
                ScriptParser::ReadInt(l.words[1], n);
                Random::Seed(static_cast<std::uint64_t>(n));
                return std::string();
            } });
}

void HostScriptWorld::StepFrame()
{
    if (_app.QuitRequested()) return; // the app has ended: what is left of the script sees it as it was
    const float step = ScriptRunner::FrameStep;
    // The share sheet's picture, the bakes and the pictures being decoded are made on workers, between frames
    // as they have the time to in a paced run; a script waits for them there, so every run
    // draws the same pixels at the same frame.
    if (HostShareSheet* sheet = _app.ShareSheet()) sheet->WaitForPicture();
    _app.Renderer().FinishBakes();
    TextureDecoder::WaitIdle(); // a picture fading in that a frame left out is there for the next
    const Uint64 begin = SDL_GetPerformanceCounter();
    _app.StepFrame(step);
    if (!_app.GetDisplay().Headless()) {
        // In a window the script plays at the speed a person would see it.
        const double spent = static_cast<double>(SDL_GetPerformanceCounter() - begin) / SDL_GetPerformanceFrequency();
        if (spent < step) SDL_Delay(static_cast<Uint32>((step - spent) * 1000.0));
    }
}

void HostScriptWorld::SetPointer(Vec2 screen, bool down)
{
    // The vertical axis is flipped for the input queue: on a screen 1920 high, y 1800 becomes 120.
    const Vec2 inputPos { screen.x, _app.GetDisplay().ScreenHeight() - screen.y };
    // The kind comes from the change since the last call: up to down is Down, down to up is Up,
    // and no change is Move, whether pressed or not. _down must therefore be updated only after
    // both tests.
    PointerEventKind kind = PointerEventKind::Move;
    if (down && !_down) kind = PointerEventKind::Down;
    if (!down && _down) kind = PointerEventKind::Up;
    _down = down;
    _last = screen;
    Input::QueuePointer(kind, inputPos);
}

void HostScriptWorld::SetBackKey(bool down)
{
    // Only the change from up to down queues a back press. Holding the key over several calls
    // gives one event, and a release just makes the next press count.
    if (down && !_backWasDown) Input::QueueBack();
    _backWasDown = down;
}

std::vector<SceneObject*> HostScriptWorld::Matches(const std::string& target) const
{
    std::vector<SceneObject*> out;
    const size_t slash = target.find('/');
    const bool isPath = slash != std::string::npos;
    std::vector<SceneObject*> all = _app.GetEngine().AllObjects(true);
    for (SceneObject* o : all) {
        // Objects on their way out are skipped, so one that was just replaced does not make its
        // successor ambiguous.
        if (o->IsDestroying()) continue;
        if (isPath ? o->Path() == target : o->Name() == target) out.push_back(o);
    }
    // A plain name ends here even with no match. For a path, a full match from the root takes
    // precedence over the shorter form below.
    if (!isPath || !out.empty()) return out;

    // A path may also start at an object that is the only one of its name ("ModeButton0/lock"):
    // each further step is a child of that name.
    const std::string first = target.substr(0, slash);
    SceneObject* start = nullptr;
    for (SceneObject* o : all) {
        if (o->IsDestroying() || o->Name() != first) continue;
        if (start) return {}; // the first step must name one object
        start = o;
    }
    if (!start) return {};
    std::vector<SceneObject*> level { start };
    size_t from = slash + 1;
    // For "ModeButton0/lock" the slash is at 11 and the length is 16: from starts at 12, the step
    // is "lock", from becomes 17 and the loop ends. A trailing slash leaves one empty step, which
    // only a child with an empty name would match.
    while (!level.empty() && from <= target.size()) {
        // find gives npos for the last step; the minimum turns that into the end of the text.
        const size_t next = std::min(target.find('/', from), target.size());
        const std::string step = target.substr(from, next - from);
        // All children of the right name are kept at each level, so a path can still end in
        // several objects, which callers treat as ambiguous.
        std::vector<SceneObject*> below;
        for (SceneObject* o : level) {
            for (SceneObject* c : o->Children())
                if (!c->IsDestroying() && c->Name() == step) below.push_back(c);
        }
        level = std::move(below);
        from = next + 1;
    }
    return level;
}

// Without a match the default TargetInfo is returned. An inactive object still gets its screen
// point, and hiddenBy is filled in beside the status instead of changing it.
TargetInfo HostScriptWorld::FindTarget(const std::string& target)
{
    TargetInfo info;
    std::vector<SceneObject*> found = Matches(target);
    if (found.empty()) return info;
    if (found.size() > 1) {
        info.status = TargetStatus::Ambiguous;
        // At most three paths are listed, so five matches read "a, b, c, ...".
        for (size_t i = 0; i < found.size() && i < 3; ++i)
            info.detail += (i ? ", " : "") + found[i]->Path();
        if (found.size() > 3) info.detail += ", ...";
        return info;
    }
    SceneObject& o = *found[0];
    info.status = o.ActiveInHierarchy() ? TargetStatus::Found : TargetStatus::Inactive;
    info.screenPoint = SceneQuery::ScreenCentre(o);
    if (SceneQuery::EffectiveAlpha(o) <= 0.0f)
        info.hiddenBy = "faded out";
    else if (Canvas::DisabledAt(o))
        info.hiddenBy = "under a disabled canvas";
    return info;
}

Vec2 HostScriptWorld::CanvasToScreen(Vec2 canvas) { return SceneQuery::CanvasToScreen(_app.GetEngine(), canvas); }
Vec2 HostScriptWorld::CanvasToScreenDelta(Vec2 d)
{
    // Subtracting the mapped origin removes any offset and leaves the scale: if x maps to 2x + 10,
    // a delta of 5 gives 20 - 10 = 10.
    return SceneQuery::CanvasToScreen(_app.GetEngine(), d) - SceneQuery::CanvasToScreen(_app.GetEngine(), { 0, 0 });
}

std::optional<std::string> HostScriptWorld::TextOf(const std::string& target, std::string& error)
{
    std::vector<SceneObject*> found = Matches(target);
    if (found.size() != 1) {
        error = found.empty() ? "no object '" + target + "'" : "'" + target + "' is ambiguous";
        return std::nullopt;
    }
    std::optional<std::string> text = SceneQuery::TextOf(*found[0]);
    if (!text) error = "'" + target + "' has no text label";
    return text;
}

std::optional<std::string> HostScriptWorld::Pref(const std::string& key, std::string& error)
{
    const PrefsValue* value = PrefsStore::Backend().Find(key);
    // A missing key returns nothing and leaves error untouched.
    if (!value) return std::nullopt;
    if (const auto* i = std::get_if<std::int32_t>(value)) return std::to_string(*i);
    if (const auto* f = std::get_if<float>(value)) {
        char text[32];
        // Nine significant digits tell any two floats apart; 0.1f is printed as 0.100000001.
        std::snprintf(text, sizeof text, "%.9g", static_cast<double>(*f));
        return std::string(text);
    }
    // std::get throws if the value holds some other type, so a type added to PrefsValue needs its
    // own branch above.
    return std::get<std::string>(*value);
}

ScriptInterruption HostScriptWorld::Interrupted()
{
    const int code = _app.StopCode();
    // Code 0 stands for no interruption; the reason is read only with another code.
    return code == 0 ? ScriptInterruption {} : ScriptInterruption { code, _app.StopReason() };
}

int HostScriptWorld::SceneIndex() { return _app.GetEngine().ActiveSceneIndex(); }

bool HostScriptWorld::Screenshot(const std::filesystem::path& file, std::string& error)
{
    // The last frame drawn is still in the screen target. It is encoded on the spot while the
    // script waits, so no frame goes by and the run stays repeatable; a failure is the command's
    // one error line.
    if (file.empty()) {
        error = "no file name";
        return false;
    }
    RgbaImage frame = ScreenCapture::ReadAll(_app.GetDisplay().Renderer());
    if (frame.Empty()) {
        error = "the screen could not be read";
        return false;
    }
    PngResult result = PngCodec::EncodeToFile(frame, file);
    if (!result.ok) error = result.error;
    return result.ok;
}

bool HostScriptWorld::SetLanguage(const std::string& code, std::string& error)
{
    std::optional<SystemLanguage> language = HostOptions::ParseLanguage(code);
    if (!language) {
        error = "unknown language '" + code + "'";
        return false;
    }
    DTools::DLanguage::Set(*language);
    return true;
}

} // namespace quill
