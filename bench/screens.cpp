// The app's own screens, measured as a person meets them:
//   - the software-rendered frame of each screen at 1080 x 1920, next to the widget gallery's in
//     the same run (goal: each under 4 ms), and of the menu and the sound board on a tablet and
//     on a phone on its side, with the time a turn of the phone takes to the next drawn frame;
//   - start-up to the menu's first frame as a whole new process, next to the minimal SDL2
//     program (goal: within 1.5x);
//   - tap to sound: from the pointer's release on a board item to the first sample of its clip
//     in the audio device's buffer, with the device pulling the mix in real time and the host
//     paced at 60 frames a second (goal: under 25 ms, printed with the device buffer size).
#include "host/desktop/DesktopServices.h"
#include "host/script/ScriptRunner.h"
#include "host/shell/HostApp.h"
#include "host/shell/HostScriptWorld.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/AudioSystem.h"
#include "platform/log/Log.h"
#include "platform/prefs/PrefsStore.h"
#include "platform/scene/SceneObject.h"
#include "support/BenchSupport.h"
#include "support/HeadlessGallery.h"

#include <SDL.h>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

using namespace quill;
using bench::Median;
using bench::MsSince;
using bench::RunProcess;

namespace {

// The screens app started headless past the (accepted) policy popup, with a script runner to
// walk it from screen to screen as a person would.
struct ScreensApp {
    HostApp app { DesktopServices() };
    std::unique_ptr<HostScriptWorld> world;
    std::unique_ptr<ScriptRunner> runner;
    bool ok = false;

    explicit ScreensApp(const std::string& dataName, const std::string& scene = {}, int width = 1080, int height = 1920)
    {
        Log::SetEchoToStderr(false);
        HostOptions options = bench::HeadlessOptions(dataName);
        options.startScene = scene;
        options.screenWidth = width;
        options.screenHeight = height;
        options.permission = "grant";
        options.ads = "interstitial=nofill"; // the screens themselves, not the start interstitial over them
        std::filesystem::remove_all(options.dataDir);
        if (scene.empty()) { // the policy was accepted in an earlier run
            if (!app.Start(options)) return;
            PrefsStore::SetInt("PrivacyPolicyAccepted", 1);
            app.Stop();
        }
        if (!app.Start(options)) return;
        world = std::make_unique<HostScriptWorld>(app);
        runner = std::make_unique<ScriptRunner>(*world);
        world->AddServiceCommands(*runner);
        ok = Run("frames 90");
    }
    ~ScreensApp()
    {
        runner.reset();
        world.reset();
        app.Stop();
    }
    bool Run(const std::string& text)
    {
        ScriptParseResult parsed = ScriptParser::Parse(text, "bench.script");
        if (!parsed.ok) return false;
        ScriptOutcome out = runner->Run(parsed.script);
        if (out.exitCode != 0) std::fprintf(stderr, "%s\n", out.message.c_str());
        return out.exitCode == 0;
    }
    double DrawMs(int rounds)
    {
        std::vector<double> times;
        for (int i = 0; i < rounds; ++i) {
            app.Renderer().GetPainter().Invalidate(); // each round draws the whole frame, as a changing screen does
            auto begin = std::chrono::steady_clock::now();
            app.GetDisplay().BeginFrame({ 0, 0, 0, 1 });
            app.Renderer().Draw(app.GetEngine());
            SDL_RenderFlush(app.GetDisplay().Renderer());
            times.push_back(MsSince(begin));
        }
        return Median(times);
    }
    // Whole frames as the host runs them (input, logic, tweens, drawing), for screens that move.
    double FrameMs(int rounds)
    {
        std::vector<double> times;
        for (int i = 0; i < rounds; ++i) {
            auto begin = std::chrono::steady_clock::now();
            app.StepFrame(1 / 60.0f);
            times.push_back(MsSince(begin));
        }
        return Median(times);
    }
};

// Each screen, reached from the one before it; "wait" lets its fade and animations settle. A
// moving screen is measured as whole frames, logic and drawing, while its feedback moves.
struct Screen {
    const char* name;
    const char* script;
    bool moving = false;
};
const Screen Screens[] = {
    { "menu", "wait 1" },
    { "mode choice", "tap btnPlay\nwait 1" },
    { "voice scan", "tap ModeButton0\nwait 1" },
    { "voice scan result", "mic voice.wav\nhold RecordButton 1\nwait 2.5" },
    { "sound board", "back\nwait 1\ntap btnPlay\nwait 1\ntap ModeButton2\nwait 1" },
    { "phrases", "tap Tab3\nwait 0.5" },
    { "unlock popup", "back\nwait 1\ntap btnPlay\nwait 1\ntap ModeButton3\nwait 1\ntap Squeak7\nwait 0.5" },
    { "squeak player", "tap PopupNo\nwait 0.5" },
    { "squeak player, an effect throbbing", "tap Squeak0\nframes 1", true },
    { "sound board, a tile throbbing",
        "back\nwait 1\ntap btnPlay\nwait 1\ntap ModeButton2\nwait 1\ntap Tab0\nwait 0.5\ntap Item_0_2\nframes 1",
        true },
    { "menu, confetti falling", "back\nframes 2", true },
};
std::map<std::string, double> g_screenMs;
double g_galleryMs = 0;

void BM_ScreenFrames(benchmark::State& state)
{
    for (auto _ : state) {
        ScreensApp screens("quill_bench_screens");
        if (!screens.ok) {
            state.SkipWithError("the screens did not start");
            return;
        }
        // The microphone hears a spoken sentence (the tests' WAV recording, beside the assets).
        const std::string voice = std::string(QUILL_SOURCE_ASSETS) + "/../tests/data/audio/voice.wav";
        for (const Screen& s : Screens) {
            std::string script = s.script;
            const size_t at = script.find("voice.wav");
            if (at != std::string::npos) script.replace(at, 9, voice);
            if (!screens.Run(script)) {
                state.SkipWithError((std::string("could not reach ") + s.name).c_str());
                return;
            }
            g_screenMs[s.name] = s.moving ? screens.FrameMs(50) : screens.DrawMs(60);
        }
    }
    {
        ScreensApp gallery("quill_bench_screens_gallery", "gallery");
        if (gallery.ok) g_galleryMs = gallery.DrawMs(60);
    }
}
BENCHMARK(BM_ScreenFrames)->Unit(benchmark::kMillisecond)->Iterations(1);

// ---- other shapes of screen ------------------------------------------------------------------

struct ShapeFrames {
    const char* name;
    int width, height;
    double menuMs = 0, boardMs = 0, turnMs = 0;
};
ShapeFrames g_shapes[] = { { "a tablet", 1536, 2048 }, { "a phone on its side", 1920, 1080 } };

void BM_ShapeFrames(benchmark::State& state)
{
    for (auto _ : state) {
        for (ShapeFrames& shape : g_shapes) {
            ScreensApp screens("quill_bench_shapes", {}, shape.width, shape.height);
            if (!screens.ok || !screens.Run("wait 1")) {
                state.SkipWithError((std::string("the screens did not start on ") + shape.name).c_str());
                return;
            }
            shape.menuMs = screens.DrawMs(60);
            // A turn: the screen made again at the other shape, laid out and drawn in one frame.
            std::vector<double> turns;
            for (int i = 0; i < 10; ++i) {
                const bool upright = i % 2 == 0;
                const auto begin = std::chrono::steady_clock::now();
                screens.app.ResizeScreen(upright ? shape.height : shape.width, upright ? shape.width : shape.height);
                screens.app.StepFrame(1.0f / 60.0f);
                turns.push_back(MsSince(begin));
            }
            shape.turnMs = Median(turns);
            if (!screens.Run("tap btnPlay\nwait 1\ntap ModeButton2\nwait 1")) {
                state.SkipWithError((std::string("could not reach the sound board on ") + shape.name).c_str());
                return;
            }
            shape.boardMs = screens.DrawMs(60);
        }
    }
}
BENCHMARK(BM_ShapeFrames)->Unit(benchmark::kMillisecond)->Iterations(1);

// ---- start-up as whole processes -------------------------------------------------------------

void StartupToMenu()
{
    // The policy was accepted in an earlier run: the first frame is the policy scene handing
    // over, the second the menu's first.
    const std::string data = (std::filesystem::temp_directory_path() / "quill_bench_startup_menu").string();
    std::filesystem::remove_all(data);
    if (RunProcess({ QUILL_HOST_PROGRAM, "--data-dir", data, "prefs", "set", "PrivacyPolicyAccepted", "1" }) < 0) {
        std::printf("start-up to the menu: the store could not be prepared\n");
        return;
    }
    const bench::PairMedians t = bench::TimePairs(40, QUILL_MINIMAL_PROGRAM, [&] {
        return RunProcess({ QUILL_HOST_PROGRAM, "--headless", "--frames", "2", "--data-dir", data });
    });
    if (!t.ok) {
        std::printf("start-up to the menu: a run failed\n");
        return;
    }
    std::printf("start-up, a new process to the menu's first frame and exit: host %.2f ms, minimal SDL2 program "
                "%.2f ms (medians of %zu pairs): %.2fx pair by pair (goal: within 1.5x)\n",
        t.host, t.minimal, t.pairs, t.ratio);
}

// ---- tap to sound -----------------------------------------------------------------------------

void TapToSound()
{
    // SDL's dummy output pulls the mix from its own thread in real time, buffer by buffer, as a
    // sound card would; nothing is heard.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    ScreensApp screens("quill_bench_tap_sound");
    if (!screens.ok || !screens.Run("tap btnPlay\nwait 1\ntap ModeButton2\nwait 1")) {
        std::printf("tap to sound: the board could not be reached\n");
        return;
    }
    if (!AudioSystem::StartDevice()) {
        std::printf("tap to sound: no audio device\n");
        return;
    }
    const double frame = 1000.0 / 60.0;
    std::mt19937 random(7);
    std::uniform_real_distribution<double> phase(0.0, frame);
    std::vector<double> latencies;
    auto paced = [&](int frames) {
        for (int i = 0; i < frames; ++i) {
            auto begin = std::chrono::steady_clock::now();
            screens.app.StepFrame(1.0f / 60.0f);
            while (MsSince(begin) < frame)
                std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    };
    for (int category : { 0, 1, 2, 4 }) {
        if (!screens.Run("tap Tab" + std::to_string(category) + "\nwait 0.5")) return;
        for (int item = 0; item < 6; ++item) {
            const std::string name = "Item_" + std::to_string(category) + "_" + std::to_string(item);
            TargetInfo target = screens.world->FindTarget(name);
            if (target.status != TargetStatus::Found) return;
            screens.world->SetPointer(target.screenPoint, true);
            paced(2);
            // The release comes at a moment of the frame no one chooses.
            auto frameStart = std::chrono::steady_clock::now();
            screens.app.StepFrame(1.0f / 60.0f);
            const double at = phase(random);
            while (MsSince(frameStart) < at)
                std::this_thread::sleep_for(std::chrono::microseconds(100));
            screens.world->SetPointer(target.screenPoint, false);
            const auto released = std::chrono::steady_clock::now();
            const std::string clip = "board_" + std::to_string(category) + "_" + std::to_string(item);
            double heard = -1;
            std::vector<float> out(AudioSystem::DeviceBufferFrames);
            while (heard < 0 && MsSince(released) < 500) {
                const auto begin = std::chrono::steady_clock::now();
                if (MsSince(frameStart) >= frame) {
                    frameStart = begin;
                    screens.app.StepFrame(1.0f / 60.0f);
                }
                if (SceneObject* player = screens.app.GetEngine().Find(clip)) {
                    if (AudioSource* source = player->GetComponent<AudioSource>()) {
                        source->GetOutputData(out, 0);
                        for (float s : out)
                            if (s != 0.0f) heard = MsSince(released);
                    }
                }
                std::this_thread::sleep_for(std::chrono::microseconds(100));
            }
            if (heard < 0) {
                std::printf("tap to sound: %s was not heard\n", clip.c_str());
                return;
            }
            latencies.push_back(heard);
            paced(6);
        }
    }
    AudioSystem::StopDevice();
    std::sort(latencies.begin(), latencies.end());
    std::printf("tap to sound, release to the clip's first sample in the device buffer: median %.1f ms, worst %.1f ms "
                "of %zu taps (device buffer %d frames at %d Hz = %.2f ms; frames paced at 60 a second) (goal: under "
                "25 ms)\n",
        Median(latencies), latencies.back(), latencies.size(), AudioSystem::DeviceBufferFrames, AudioSystem::SampleRate,
        1000.0 * AudioSystem::DeviceBufferFrames / AudioSystem::SampleRate);
}

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    if (!g_screenMs.empty()) {
        for (const Screen& s : Screens)
            std::printf(
                "frame of the %s, 1080 x 1920, software: %.2f ms (goal: under 4 ms)\n", s.name, g_screenMs[s.name]);
        std::printf("frame of the widget gallery in the same run: %.2f ms\n", g_galleryMs);
    }
    for (const ShapeFrames& shape : g_shapes) {
        if (shape.menuMs <= 0) continue;
        std::printf("on %s, %d x %d, software: the menu's frame %.2f ms, the sound board's %.2f ms (goal: under 4 ms "
                    "a frame, %.1fx the pixels of 1080 x 1920); a turn of the phone to the next drawn frame %.2f ms "
                    "(goal: under 33 ms, two frames)\n",
            shape.name, shape.width, shape.height, shape.menuMs, shape.boardMs,
            shape.width * static_cast<double>(shape.height) / (1080.0 * 1920.0), shape.turnMs);
    }
    StartupToMenu();
    TapToSound();
    benchmark::Shutdown();
    return 0;
}
