// quillmere in the browser: the desktop host's app and engine on the page's canvas. The page
// passes the options (from its address: language, a script to run) as the module's arguments;
// the frame loop is the browser's animation frame. The preference store is the page's local
// storage, the microphone prompt is the permission request, links open in a new tab, sharing,
// the gallery and vibration go through the browser, and the back gesture is the back key.
#include "host/shell/HostApp.h"
#include "host/shell/HostOptions.h"
#include "host/shell/HostScriptWorld.h"
#include "host/shell/PlayRecorder.h"
#include "host/web/WebAndroid.h"
#include "host/web/WebBrowser.h"
#include "host/web/WebPermissions.h"
#include "host/web/WebStore.h"
#include "platform/audio/Microphone.h"
#include "platform/device/Device.h"
#include "platform/device/Input.h"
#include "platform/log/Log.h"
#include "platform/prefs/PrefsBackend.h"
#include "platform/scene/Engine.h"
#include "play/MicrophoneInput.h"
#include "policy/PolicyManager.h"

#include <SDL.h>
#include <algorithm>
#include <cmath>
#include <emscripten.h>
#include <iostream>
#include <optional>
#include <vector>

namespace {

quill::HostApp* g_app = nullptr;
double g_lastTime = 0;
double g_density = 1;
double g_frameWork[120] = {}; // the app's own time of the last frames, in milliseconds
int g_frameCount = 0;
int g_viewWidth = 0, g_viewHeight = 0;
bool g_fixedDpi = false; // the address gave the density (?dpi=N): it stays when the screen turns

// The screen the app draws: the page's proportions, upright or on its side, at the page's own
// pixel density but at most 1080 pixels on the shorter side (more only costs drawing time). Its
// density follows: the page's CSS pixel is a density-independent unit, as a phone's browser
// lays pages out, so the banner and the layout's room for it have a phone's sizes.
void ScreenFor(int cssWidth, int cssHeight, double density, int& width, int& height, float& dpi)
{
    if (cssWidth < 1 || cssHeight < 1) {
        width = 1080;
        height = 1920;
        dpi = 420;
        return;
    }
    const double shorter = std::min(cssWidth, cssHeight);
    const double perCss = std::clamp(shorter * std::max(density, 0.1), 270.0, 1080.0) / shorter;
    // Each side within what --screen takes, whatever shape a page (a thin frame) has.
    width = std::clamp(static_cast<int>(std::lround(cssWidth * perCss)), 16, 16384);
    height = std::clamp(static_cast<int>(std::lround(cssHeight * perCss)), 16, 16384);
    dpi = static_cast<float>(160 * perCss);
}

// The page's safe area in the app's screen pixels (origin at the bottom left); none when the
// page has no insets.
std::optional<quill::Rect> SafeAreaFor(int cssWidth, int width, int height)
{
    double left = 0, top = 0, right = 0, bottom = 0;
    quill::WebBrowser::SafeInsets(left, top, right, bottom);
    if (left <= 0 && top <= 0 && right <= 0 && bottom <= 0) return std::nullopt;
    const double k = static_cast<double>(width) / std::max(cssWidth, 1);
    const auto px = [k](double css) { return static_cast<float>(std::lround(css * k)); };
    return quill::Rect { px(left), px(bottom), width - px(left) - px(right), height - px(bottom) - px(top) };
}

void FitCanvas()
{
    int w = 0, h = 0;
    double density = 1;
    quill::WebBrowser::Viewport(w, h, density);
    if (w == g_viewWidth && h == g_viewHeight) return;
    g_viewWidth = w;
    g_viewHeight = h;
    g_density = density;
    // The phone turned or the page resized: the app lays itself out on a screen of the new shape.
    {
        int width = 0, height = 0;
        float dpi = 0;
        ScreenFor(w, h, density, width, height, dpi);
        g_app->ResizeScreen(width, height, g_fixedDpi ? 0 : dpi);
        quill::Device::SetSafeArea(SafeAreaFor(w, width, height));
    }
    // The canvas holds a pixel for each of the phone's own (SDL's high-density mode is off: its
    // canvas framebuffer would fill only a corner of the canvas).
    if (SDL_Window* window = g_app->GetDisplay().Window()) {
        SDL_SetWindowSize(window, std::max(static_cast<int>(std::lround(w * density)), 1),
            std::max(static_cast<int>(std::lround(h * density)), 1));
        g_app->GetDisplay().UpdateMapping();
    }
}

// The microphone is held only while a scan records: when no meter records any more (the record
// button released, the play screen left) the capture ends and the browser's tracks stop, so the
// phone's recording indicator goes off. The next scan opens it again.
void ReleaseIdleMicrophone()
{
    if (!quill::Microphone::IsRecording("")) return;
    for (const MicrophoneInput* meter : g_app->GetEngine().FindObjectsOfType<MicrophoneInput>())
        if (meter->isRecord) return;
    quill::Microphone::End("");
    quill::WebBrowser::StopMicrophone();
}

void Frame()
{
    const double now = emscripten_get_now() / 1000.0;
    float delta = g_lastTime == 0 ? 1.0f / 60.0f : static_cast<float>(std::clamp(now - g_lastTime, 0.0, 0.1));
    if (g_app->Recorder()) {
        // A recorded play keeps the fixed step of the script that replays it: at most one step of
        // 1/60 s an animation frame, none before that much time has gone by.
        if (g_lastTime != 0 && now - g_lastTime < 1.0 / 60.0 - 0.002) return;
        delta = 1.0f / 60.0f;
    }
    g_lastTime = now;
    FitCanvas();
    const double begin = emscripten_get_now();
    g_app->StepFrame(delta);
    g_frameWork[g_frameCount++ % 120] = emscripten_get_now() - begin;
    ReleaseIdleMicrophone();
    // Only a frame that reached the canvas counts (a first scene handing over at once draws nothing).
    if (g_app->FramesDrawn() > 0) quill::WebBrowser::FirstFrameDrawn();
    if (g_app->QuitRequested()) {
        emscripten_cancel_main_loop();
        g_app->Stop();
        quill::WebBrowser::LeavePage();
    }
}

} // namespace

// Where an object of the running app is on the page, for checks that drive the page as a person
// would (real pointer events at that place): "found X Y" in CSS pixels of the page, or "missing",
// "ambiguous", "inactive", "hidden WHY". Targets are the script runner's (a path or a unique name).
extern "C" EMSCRIPTEN_KEEPALIVE const char* quill_web_locate(const char* target)
{
    static std::string answer;
    if (!g_app || !g_app->GetDisplay().Window()) return "missing";
    static quill::HostScriptWorld world(*g_app);
    const quill::TargetInfo t = world.FindTarget(target ? target : "");
    switch (t.status) {
    case quill::TargetStatus::Missing:
        return "missing";
    case quill::TargetStatus::Ambiguous:
        return "ambiguous";
    case quill::TargetStatus::Inactive:
        return "inactive";
    case quill::TargetStatus::Found:
        break;
    }
    if (!t.hiddenBy.empty()) {
        answer = "hidden " + t.hiddenBy;
        return answer.c_str();
    }
    const quill::Vec2 window = g_app->GetDisplay().Mapping().ScreenToWindow(t.screenPoint);
    answer = "found " + std::to_string(window.x / g_density) + " " + std::to_string(window.y / g_density);
    return answer.c_str();
}

// ?record: ends the recording (its last wait and expect lines) so the page can offer the files
// (the script, and the microphone's WAVs beside it) as downloads. 1 when there was one to end.
extern "C" EMSCRIPTEN_KEEPALIVE int quill_web_record_finish()
{
    if (!g_app || !g_app->Recorder()) return 0;
    g_app->Recorder()->Finish(g_app->FramesRun());
    return 1;
}

// The mean time the app took for each of its last (up to 120) frames, in milliseconds.
extern "C" EMSCRIPTEN_KEEPALIVE double quill_web_frame_ms()
{
    const int n = std::min(g_frameCount, 120);
    double sum = 0;
    for (int i = 0; i < n; ++i)
        sum += g_frameWork[i];
    return n ? sum / n : 0;
}

// ?frame-stats and ?trace: writes their files with the frames so far, for the page to download.
extern "C" EMSCRIPTEN_KEEPALIVE void quill_web_write_frame_files()
{
    if (g_app) g_app->Frames().WriteFiles();
}

int main(int argc, char** argv)
{
    std::vector<std::string> words { "quillmere" };
    for (int i = 1; i < argc; ++i)
        words.emplace_back(argv[i]);
    int cssWidth = 0, cssHeight = 0;
    double density = 1;
    quill::WebBrowser::Viewport(cssWidth, cssHeight, density);
    // The screen takes the page's shape (the address has no --screen of its own to give).
    {
        int width = 0, height = 0;
        float dpi = 0;
        ScreenFor(cssWidth, cssHeight, density, width, height, dpi);
        words.insert(words.end(), { "--screen", std::to_string(width) + "x" + std::to_string(height) });
        g_fixedDpi = std::find(words.begin(), words.end(), "--dpi") != words.end();
        if (!g_fixedDpi) words.insert(words.end(), { "--dpi", std::to_string(static_cast<int>(std::lround(dpi))) });
    }
    std::vector<char*> args;
    for (std::string& w : words)
        args.push_back(w.data());
    quill::HostOptions options;
    std::string out, err;
    const int parsed = options.Parse(static_cast<int>(args.size()), args.data(), out, err);
    std::cout << out;
    std::cerr << err;
    if (parsed > 0) {
        // A refused option: its first line is the page's reason (the rest is the desktop's hint
        // to run with --help), not a loading screen that never goes.
        const std::string line = err.substr(0, err.find('\n'));
        EM_ASM({ Module.quillStartFailed(UTF8ToString($0)); }, line.c_str());
    }
    if (parsed >= 0) return parsed;
    // A script runs as on the desktop's checks: headless at its fixed step, the mixer stepped by
    // the frames; a person gets the canvas, the speakers and the microphone.
    options.videoDriver = "emscripten";
    options.headless = !options.script.empty();
    if (options.dataDir.empty()) options.dataDir = "/data";
    if (options.assets.empty()) options.assets = "/assets";
    if (!options.language) {
        const std::string language = quill::WebBrowser::Language();
        if (!language.empty()) options.language = quill::Device::LanguageFromLocale(language);
    }
    quill::Device::SetUrlOpener([](const std::string& link) {
        if (link.starts_with("file://")) return false; // no pictures of the page's own files to open
        return quill::WebBrowser::OpenLink(link);
    });

    // A script runs on a storage of its own: it never reads or changes the visitor's.
    const bool scripted = !options.script.empty();
    // The address may not start past the policy popup (its scenes start analytics and ads) until
    // the visitor has accepted the policy in this browser.
    if (!scripted && !options.startScene.empty()) {
        quill::WebStore visitor;
        const quill::PrefsValue* accepted = visitor.Find(PolicyPopup::PolicyManager::PREFS_KEY);
        if (!accepted || *accepted != quill::PrefsValue(std::int32_t(1))) {
            std::cerr << "page: the policy is not accepted here yet; starting at its popup, not at scene '"
                      << options.startScene << "'\n";
            options.startScene.clear();
        }
    }

    quill::HostServices services;
    services.prefs = [scripted] {
        return std::make_unique<quill::WebStore>(scripted ? quill::WebStore::ScriptPrefix : quill::WebStore::Prefix);
    };
    // A script drives the desktop's own permission dialog and share sheet (its "permission" and
    // share commands), so the desktop's scripts run here unchanged; a person gets the browser's
    // microphone prompt and share sheet.
    if (options.script.empty()) {
        services.permissions = [] { return std::make_unique<quill::WebPermissions>(); };
        services.android = [] { return std::make_shared<quill::WebAndroid>(); };
    }
    SDL_SetHint(SDL_HINT_VIDEO_HIGHDPI_DISABLED, "1");
    static quill::HostApp app(std::move(services));
    g_app = &app;

    if (!options.script.empty()) {
        // The whole script at its fixed step, as the desktop runs it; the page reads the result.
        const int code = app.Run(options);
        EM_ASM({ Module.quillScriptDone($0); }, code);
        return code;
    }
    if (!app.Start(options)) {
        app.Stop();
        EM_ASM({ Module.quillStartFailed(); });
        return 1;
    }
    quill::WebBrowser::CatchBackGesture([] {
        if (quill::PlayRecorder* recorder = g_app->Recorder()) {
            recorder->Back();
        } else {
            quill::Input::QueueBack();
        }
    });
    emscripten_set_main_loop(Frame, 0, 1);
    return 0;
}
