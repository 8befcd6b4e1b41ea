// Start-up, the frame loop and shut-down of the desktop host.
#include "host/shell/HostApp.h"

#include "host/script/ScriptRunner.h"
#include "host/shell/AdsScriptCommands.h"
#include "host/shell/AppScriptCommands.h"
#include "host/shell/DesktopJavaRuntime.h"
#include "host/shell/HostPermissions.h"
#include "host/shell/HostScriptWorld.h"
#include "host/shell/HostShareSheet.h"
#include "host/shell/HostSignals.h"
#include "host/shell/PlayRecorder.h"
#include "host/shell/ScreensCommand.h"
#include "localization/DLanguage.h"
#include "platform/audio/AudioSystem.h"
#include "platform/audio/ClipDecoder.h"
#include "platform/audio/Microphone.h"
#include "platform/capture/ScreenCapture.h"
#include "platform/device/Device.h"
#include "platform/device/Input.h"
#include "platform/device/Permissions.h"
#include "platform/device/Random.h"
#include "platform/log/Log.h"
#include "platform/log/Trace.h"
#include "platform/prefs/PrefsStore.h"
#include "platform/resources/Resources.h"
#include "platform/scene/Redraw.h"
#include "platform/scene/SceneFile.h"
#include "platform/ui/TextureDecoder.h"

#include <SDL.h>
#include <algorithm>
#include <cassert>
#include <cmath>
#include <iostream>

namespace quill {

HostApp::HostApp(HostServices services)
    : _services(std::move(services))
{
    assert(_services.prefs && "a host names its preference store");
}

HostApp::~HostApp() { Stop(); }

void HostApp::ApplyDevice(const HostOptions& options)
{
    Resources::SetRoot(
        options.assets.empty() ? std::filesystem::path(QUILL_SOURCE_ASSETS) : std::filesystem::path(options.assets));
    Device::SetScreen(options.screenWidth, options.screenHeight, options.dpi);
    // A screen wider than tall is a phone on its side (the banner's size depends on it).
    Device::SetOrientation(
        options.screenWidth > options.screenHeight ? ScreenOrientation::LandscapeLeft : ScreenOrientation::Portrait);
    Device::SetSafeArea(options.safeArea);
    if (options.language) DTools::DLanguage::Set(*options.language);
    if (!options.dataDir.empty()) Device::SetDataFolder(options.dataDir);
    if (options.seed) Random::Seed(*options.seed);
}

bool HostApp::Start(const HostOptions& options)
{
    Stop();
    _startLog = std::make_unique<LogCapture>();
    ApplyDevice(options);
    if (!options.record.empty()) {
        // A play that cannot be written down is not started.
        _play = PlayRecorder::Open(options.record);
        if (!_play) return false;
        if (!options.seed) Random::Seed(PlayRecorder::DefaultSeed);
    }
    _chrome.Start(options.fpsOverlay);
    _scripted = !options.script.empty();
    _startScene = options.startScene;
    _frames = 0;
    _framesDrawn = 0;
    _drawnVersion = 0;
    _drewThisFrame = false;
    _quit = false;
    _windowClosed = false;
    _escapeStop = false;
    _recorder.Start(options.frameStats, options.trace);

    if (SDL_InitSubSystem(SDL_INIT_EVENTS) != 0) {
        Log::Error(std::string("Host: cannot start SDL events: ") + SDL_GetError());
        return false;
    }
    _eventsStarted = true;
    DisplayConfig config;
    config.headless = options.headless;
    config.screenWidth = options.screenWidth;
    config.screenHeight = options.screenHeight;
    config.videoDriver = options.videoDriver;
    config.keepSdlRenderer = options.keepSdlRenderer;
    if (!_display.Open(config)) return false;
    ScreenCapture::SetScreenRenderer(_display.Renderer());
    ScreenCapture::SetScreenReader([this](Rect area) { return ReadAppFrame(area); });
    if (!_display.Headless()) {
        Log::Info("Host: window with the " + _display.RendererName() + " renderer, screen "
            + std::to_string(options.screenWidth) + "x" + std::to_string(options.screenHeight));
    }
    MakeRenderer();

    // Stored preferences live in the data folder; a store that will not open leaves the app on
    // an in-memory one (the store logs why). A file may open on a worker thread while the first
    // scene loads (the first read waits for it); Start waits for it before it logs or returns,
    // so the store's lines come before the host's, and in the start log.
    PrefsStore::Use(nullptr); // a store of an earlier start closes first: its file is the same
    PrefsStore::Use(_services.prefs());
    auto fail = [](const std::string& why) {
        PrefsStore::Backend().WaitOpen();
        Log::Error("Host: " + why);
        return false;
    };
    if (!_display.Headless()) {
        PrefsStore::Backend().WaitOpen(); // the audio device's lines follow the store's
        AudioSystem::StartDevice();
    }

    if (options.mic == "silence") {
        Microphone::FeedSilence();
    } else if (!options.mic.empty()) {
        std::string why;
        if (!Microphone::FeedFile(options.mic, &why)) return fail("--mic: cannot feed '" + options.mic + "': " + why);
    }
    _micFed = !options.mic.empty();

    _engine = std::make_unique<Engine>();
    _renderCallback = _engine->AddPhaseCallback(FramePhase::Render, [this] { Draw(); });
    _started = true;
    if (_services.permissions) {
        Permissions::SetService(_services.permissions());
    } else {
        auto permissions = std::make_unique<HostPermissions>(*_engine, Device::DataFolder());
        _permissions = permissions.get();
        if (HostPermissions::State state; HostPermissions::ParseState(options.permission, state))
            _permissions->Set(HostPermissions::Microphone, state);
        Permissions::SetService(std::move(permissions));
    }
    StartAndroid(options);
    _ads = std::make_unique<HostAds>(*_engine, options);
    _chrome.AddOverlays(*_engine, _permissions, _shareSheet.get(), *_ads);

    LoadResult order = _engine->LoadBuildOrder();
    if (!order) return fail(order.error);
    if (_engine->SceneCount() == 0) return fail("the build order lists no scene");
    int firstIndex = 0;
    if (!_startScene.empty()) {
        const auto& names = _engine->BuildOrder();
        auto it = std::find(names.begin(), names.end(), _startScene);
        if (it == names.end()) return fail("no scene '" + _startScene + "' in the build order");
        firstIndex = static_cast<int>(it - names.begin());
    }
    LoadResult first = _engine->LoadSceneNow(firstIndex);
    if (!first) return fail(first.error);
    _renderer->DecodeAhead(*_engine);
    _scenesDecoded = _engine->ScenesLoaded();
    PrefsStore::Backend().WaitOpen();
    if (_play) {
        // Seeded again where the replay's first line seeds it.
        const std::uint64_t seed = options.seed.value_or(PlayRecorder::DefaultSeed);
        Random::Seed(seed);
        _play->Begin(*this, options, seed);
    }
    _chrome.StartClock();
    return true;
}

void HostApp::Stop()
{
    _recorder.Finish();
    if (!_started && !_eventsStarted) return;
    if (_play && _engine) _play->Finish(_frames);
    _play.reset();
    if (_permissions || _services.permissions) {
        Permissions::Reset();
        _permissions = nullptr;
    }
    JavaBridge::SetCurrent(nullptr);
    _chrome.RestoreWindow();
    _shareSheet.reset();
    // Pictures and clips still queued for decoding are not needed any more: the workers stop
    // after the pictures they hold and in the middle of the clip, and an exit does not wait for
    // the rest.
    TextureDecoder::DropQueued();
    _chrome.DropOverlays();
    ClipDecoder::DropQueued();
    _ads.reset();
    if (_micFed) Microphone::FeedOff(); // the next start chooses its microphone afresh
    _micFed = false;
    if (_engine) {
        _engine->RemovePhaseCallback(_renderCallback);
        _engine.reset();
    }
    AudioSystem::StopDevice();
    _renderer.reset();
    ScreenCapture::SetScreenRenderer(nullptr);
    ScreenCapture::SetScreenReader(nullptr);
    _display.Close();
    _startLog.reset();
    if (_eventsStarted) SDL_QuitSubSystem(SDL_INIT_EVENTS);
    _eventsStarted = false;
    _started = false;
}

bool HostApp::QuitRequested() const { return _quit || Device::QuitRequested(); }

std::string HostApp::StopReason() const
{
    if (const int signal = HostSignals::Pending()) return "interrupted by " + HostSignals::Name(signal);
    if (_windowClosed) return "interrupted: the window was closed";
    if (_escapeStop) return "interrupted: Escape was pressed";
    return {};
}

int HostApp::StopCode() const
{
    if (const int signal = HostSignals::Pending()) return HostSignals::ExitCode(signal);
    return _windowClosed || _escapeStop ? 130 : 0; // the user stopped it, as Ctrl-C would
}

void HostApp::PumpEvents()
{
    SDL_Event e;
    while (SDL_PollEvent(&e))
        HandleEvent(e);
}

void HostApp::HandleEvent(const SDL_Event& e)
{
    switch (e.type) {
    case SDL_QUIT:
        _quit = true;
        _windowClosed = _display.Window() != nullptr;
        break;
    case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) _display.UpdateMapping();
        if (e.window.event == SDL_WINDOWEVENT_EXPOSED) _display.Invalidate();
        break;
    case SDL_RENDER_TARGETS_RESET:
    case SDL_RENDER_DEVICE_RESET:
        _drawnVersion = 0; // the screen texture lost what it held: draw it whole again
        _renderer->GetPainter().Invalidate();
        _display.Invalidate();
        break;
    case SDL_KEYDOWN:
        if (e.key.repeat) break;
        // A script owns the input, and its back key is the "back" command: Escape pressed
        // by the person watching stops the run instead. Without a script it is the back key.
        if (_scripted) {
            if (e.key.keysym.sym == SDLK_ESCAPE) _escapeStop = true;
        } else if (e.key.keysym.sym == SDLK_ESCAPE || e.key.keysym.sym == SDLK_AC_BACK
            || e.key.keysym.sym == SDLK_BACKSPACE) {
            if (_play) {
                _play->Back();
            } else {
                Input::QueueBack();
            }
        }
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
    case SDL_MOUSEMOTION: {
        if (_scripted || !_display.Window()) break;
        if ((e.type != SDL_MOUSEMOTION && e.button.button != SDL_BUTTON_LEFT)) break;
        const int mx = e.type == SDL_MOUSEMOTION ? e.motion.x : e.button.x;
        const int my = e.type == SDL_MOUSEMOTION ? e.motion.y : e.button.y;
        const Vec2 screen = _display.WindowPointToScreen(mx, my);
        const Vec2 inputPos { screen.x, _display.ScreenHeight() - screen.y }; // Input reads y down
        const PointerEventKind kind = e.type == SDL_MOUSEBUTTONDOWN ? PointerEventKind::Down
            : e.type == SDL_MOUSEBUTTONUP                           ? PointerEventKind::Up
                                                                    : PointerEventKind::Move;
        if (_play) {
            _play->Pointer(kind, inputPos);
        } else {
            Input::QueuePointer(kind, inputPos);
        }
        break;
    }
    default:
        break;
    }
}

void HostApp::Draw()
{
    // A frame whose scene is replaced at its end would show for that one frame only (the policy
    // scene handing over at once when the policy was accepted before): it is not drawn, and
    // the screen keeps what it showed.
    _drewThisFrame = false;
    if (_engine->SceneLoadPending()) return;
    // A frame in which nothing drawn changed is not drawn: the screen still holds the last one.
    // The version is read first, so a change made while drawing shows in the next frame.
    const std::uint64_t version = Redraw::Version();
    _drewThisFrame = _redrawEveryFrame || version != _drawnVersion || _chrome.FpsChanged();
    if (!_drewThisFrame) return;
    _drawnVersion = version;
    ++_framesDrawn;
    // The clear waits for the first draw, which is often an opaque background that replaces it.
    _display.SelectScreen();
    _renderer->GetPainter().DeferClear({ 0, 0, 0, 1 });
    _renderer->Draw(*_engine);
    _renderer->GetPainter().FlushClear();
    _chrome.DrawFps(*_renderer, static_cast<float>(_display.ScreenHeight()));
}

RgbaImage HostApp::ReadAppFrame(Rect area)
{
    // On a phone the ad network's banner is a view of its own, not part of the app's frame: the
    // capture reads the frame drawn without the desktop's stand-in, which is drawn again after.
    SceneObject* banner = _ads && _engine ? _ads->ShownBanner() : nullptr;
    if (!banner || _engine->SceneLoadPending()) return ScreenCapture::Read(_display.Renderer(), area);
    const bool everyFrame = _redrawEveryFrame;
    _redrawEveryFrame = true;
    banner->SetActive(false);
    Draw();
    RgbaImage image = ScreenCapture::Read(_display.Renderer(), area);
    banner->SetActive(true);
    Draw();
    _redrawEveryFrame = everyFrame;
    return image;
}

void HostApp::MakeRenderer()
{
    _renderer = std::make_unique<SceneRenderer>(_display.Renderer(), _display.ScreenWidth(), _display.ScreenHeight());
    // Headless, the screen is our own surface: draw its pixels directly.
    if (_display.Surface()) {
        _renderer->DrawInto(_display.Surface());
        _renderer->GetPainter().SetSkipUnchanged(true); // a still screen is not drawn again
    }
}

bool HostApp::ResizeScreen(int width, int height, float dpi)
{
    if (!_renderer || !_engine) return false;
    if (width < 1 || height < 1) {
        Log::Error("Host: no screen of " + std::to_string(width) + "x" + std::to_string(height));
        return false;
    }
    if (width == _display.ScreenWidth() && height == _display.ScreenHeight() && (dpi <= 0 || dpi == Device::Dpi()))
        return true;
    // The drawing's textures belong to the display's renderer, which the new screen may replace.
    _renderer.reset();
    const bool ok = _display.ResizeScreen(width, height);
    ScreenCapture::SetScreenRenderer(_display.Renderer());
    MakeRenderer();
    WindowChrome::TurnScreen(_display.ScreenWidth(), _display.ScreenHeight(), dpi > 0 ? dpi : Device::Dpi(), ok);
    Redraw::Mark(); // everything is laid out and drawn again on the new screen
    return ok;
}

void HostApp::StartAndroid(const HostOptions& options)
{
    if (options.noAndroid) {
        JavaBridge::SetCurrent(nullptr);
        Log::Info("Host: Android not available (--no-android): sharing, the gallery and vibration only log");
        return;
    }
    if (_services.android) {
        JavaBridge::SetCurrent(_services.android());
        return;
    }
    _shareSheet = std::make_unique<HostShareSheet>(*_engine);
    auto runtime = std::make_shared<DesktopJavaRuntime>();
    runtime->SetShareSheet([this](const StartedActivity& request) {
        if (_shareSheet) _shareSheet->Show(request);
    });
    runtime->SetVibrate([this](int milliseconds) { _chrome.Shake(milliseconds); });
    JavaBridge::SetCurrent(runtime);
}

void HostApp::StepFrame(float seconds)
{
    _recorder.BeginFrame(_frames);
    _drewThisFrame = false;
    {
        Trace::Phase phase("events");
        PumpEvents();
    }
    if (_play) _play->BeforeFrame(_frames);
    _engine->Frame(seconds);
    if (_engine->ScenesLoaded() != _scenesDecoded) {
        // A scene loaded at the end of this frame: its pictures decode while the next one runs.
        Trace::Phase phase("decode ahead");
        _renderer->DecodeAhead(*_engine);
        _scenesDecoded = _engine->ScenesLoaded();
    }
    {
        Trace::Phase phase("audio");
        AudioSystem::Step(seconds);
    }
    if (_play) _play->AfterFrame();
    // Before anything was drawn (the first frame handing its scene over) the window keeps its picture.
    if (_framesDrawn > 0) {
        Trace::Phase phase("present");
        _display.Present(!_drewThisFrame || _renderer->GetPainter().LastBatchSkipped());
    }
    ++_frames;
    _chrome.EndFrame(_frames);
    _recorder.EndFrame(_drewThisFrame);
}

int HostApp::RunLoop(const HostOptions& options)
{
    // A window (or an endless headless run) keeps real time; a counted headless run goes as fast
    // as it can at the fixed step, so it is exactly repeatable.
    const bool paced = !_display.Headless() || options.frames == 0;
    if (_display.Headless() && options.frames == 0) {
        // Nothing shows and nothing ends the run by itself: say how to end it, and where it keeps
        // what it stores.
        Log::Info("Host: running headless until interrupted (Ctrl-C stops it); preferences are stored in "
            + (Device::DataFolder() / _services.prefsFile).string());
    }
    if (paced && options.frames == 0) return RunPaced();
    // A counted run: each frame is one fixed step (a window still shows it at its pace).
    const double frequency = static_cast<double>(SDL_GetPerformanceFrequency());
    const float step = 1.0f / 60.0f;
    while (!QuitRequested() && HostSignals::Pending() == 0 && _frames < options.frames) {
        const unsigned long long begin = SDL_GetPerformanceCounter();
        StepFrame(step);
        const double spent = (SDL_GetPerformanceCounter() - begin) / frequency;
        if (paced && spent < step) SDL_Delay(static_cast<Uint32>((step - spent) * 1000.0));
    }
    return StopAfterSignal();
}

int HostApp::RunPaced(double seconds)
{
    // Each frame's step is the real time since the last one. Between frames the loop sleeps out
    // the rest of the frame period, or less when a timer falls due sooner; in a window an event
    // ends the sleep at once. A frame in which nothing changed is neither drawn nor presented,
    // so a still screen costs a few of these sleeps and little else.
    const double frequency = static_cast<double>(SDL_GetPerformanceFrequency());
    const float step = 1.0f / 60.0f;
    const unsigned long long start = SDL_GetPerformanceCounter();
    unsigned long long previous = start;
    bool first = true;
    while (!QuitRequested() && HostSignals::Pending() == 0) {
        const unsigned long long now = SDL_GetPerformanceCounter();
        if (seconds > 0 && (now - start) / frequency >= seconds) break;
        // A recorded play keeps the fixed step of the script that replays it.
        const float delta
            = first || _play ? step : static_cast<float>(std::clamp((now - previous) / frequency, 0.0, 0.1));
        previous = now;
        first = false;
        StepFrame(delta);
        if (!_play) {
            SleepBetweenFrames(IdleSeconds(step - (SDL_GetPerformanceCounter() - now) / frequency));
            continue;
        }
        // At the fixed step, a frame every period: an event that ends the sleep waits for the next.
        for (double left = step; left > 0; left = step - (SDL_GetPerformanceCounter() - now) / frequency)
            SleepBetweenFrames(left);
    }
    return StopAfterSignal();
}

int HostApp::StopAfterSignal()
{
    if (const int signal = HostSignals::Pending()) {
        Log::Info("Host: " + StopReason() + " after " + std::to_string(_frames) + " frames, stopping");
        return HostSignals::ExitCode(signal);
    }
    return 0;
}

double HostApp::IdleSeconds(double periodLeft) const
{
    double seconds = periodLeft;
    if (_engine) seconds = std::min(seconds, _engine->SecondsUntilDue());
    return std::max(seconds, 0.0);
}

bool HostApp::SleepBetweenFrames(double seconds)
{
    // Whole milliseconds, rounded up: waking a little before a timer is due would run a frame
    // that fires nothing, and then another.
    const int ms = static_cast<int>(std::ceil(std::min(seconds, 1.0) * 1000.0));
    if (!_display.Window()) {
        if (ms > 0) SDL_Delay(static_cast<Uint32>(ms));
        return false;
    }
    SDL_Event e;
    if (SDL_WaitEventTimeout(&e, ms) == 0) return false;
    HandleEvent(e);
    return true;
}

int HostApp::RunScript(const HostOptions& options)
{
    HostScriptWorld world(*this);
    ScriptRunner runner(world, TakeStartLog());
    world.AddServiceCommands(runner);
    AppScriptCommands::Add(runner, world);
    ScreensCommand::AddScriptCommands(runner);
    if (_ads) AdsScriptCommands::Add(runner, *_ads);
    ScriptOutcome outcome = runner.RunFile(options.script);
    if (outcome.exitCode != 0) {
        Log::Error(outcome.message);
    } else {
        Log::Info("Script: " + options.script + " ran to its end (" + std::to_string(outcome.frames) + " frames)");
    }
    return outcome.exitCode;
}

int HostApp::DumpScene(const HostOptions& options, std::ostream& out, std::ostream& err)
{
    // Read straight from the file: no display, no hooks, nothing stored.
    ApplyDevice(options);
    Engine engine;
    LoadResult order = engine.LoadBuildOrder();
    if (!order) {
        err << order.error << "\n";
        return 1;
    }
    if (options.dumpScene >= engine.SceneCount()) {
        err << "no scene " << options.dumpScene << " in the build order (it has " << engine.SceneCount() << ")\n";
        return 2;
    }
    std::vector<std::unique_ptr<SceneObject>> roots;
    LoadResult loaded = SceneFile::Load(engine, engine.ScenePath(options.dumpScene), roots);
    if (loaded) loaded = engine.SettleLateChecks(); // every picture is checked, as a run would
    if (!loaded) {
        err << loaded.error << "\n";
        return 1;
    }
    std::vector<SceneObject*> raw;
    for (auto& r : roots)
        raw.push_back(r.get());
    out << SceneFile::Dump(raw);
    return 0;
}

int HostApp::Run(const HostOptions& options)
{
    // Our handlers, not SDL's: SDL would only post a quit event, which a script does not read.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    HostSignals::Install();
    HostOptions start = options;
    if (!options.script.empty()) PlayRecorder::ApplyStart(options.script, start);
    if (!Start(start)) {
        Stop();
        HostSignals::Restore();
        return 1;
    }
    const int code = options.script.empty() ? RunLoop(start) : RunScript(start);
    Stop();
    HostSignals::Restore();
    return code;
}

} // namespace quill
