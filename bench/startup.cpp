// Start-up to the first drawn frame, headless: the host (SDL, software renderer, prefs store,
// engine, the gallery scene with its pictures and fonts, one frame) next to a minimal SDL2
// program (software renderer, one font, ten PNG pictures, one frame) in the same run: first
// both started again and again inside this process, then both as whole new processes (loading,
// first frame and exit), in pairs whose order alternates, with the host's data folder reused and
// fresh (a first launch creates the store). The goals are for the new processes, which is what
// a person starting the app waits for: within 1.25x of the minimal program, and under 100 ms. The
// rounds inside one process show where the host's own time goes without loading and exit.
#include "host/desktop/DesktopServices.h"
#include "host/shell/HostApp.h"
#include "minimal/MinimalSdlProgram.h"
#include "platform/log/Log.h"
#include "platform/prefs/PrefsStore.h"
#include "platform/ui/Font.h"
#include "platform/ui/Texture.h"
#include "support/BenchSupport.h"
#include "support/HeadlessGallery.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

using namespace quill;

namespace {
double g_host = 0, g_minimal = 0; // medians: steady against a busy machine
double g_hostFirst = 0, g_minimalFirst = 0; // first rounds; the host's is the process's very first

using bench::Median;
using bench::MsSince;
using bench::RunProcess;
} // namespace

static void BM_HostStartupToFirstFrame(benchmark::State& state)
{
    Log::SetEchoToStderr(false);
    const HostOptions options = bench::HeadlessOptions("quill_bench_startup");
    std::vector<double> rounds;
    for (auto _ : state) {
        auto begin = std::chrono::steady_clock::now();
        {
            HostApp app { DesktopServices() };
            if (!app.Start(options)) state.SkipWithError("the host did not start");
            app.StepFrame(1.0f / 60.0f);
            const double ms = MsSince(begin);
            if (rounds.empty()) g_hostFirst = ms;
            rounds.push_back(ms);
            app.Stop();
        }
        // Cold again for the next round: fonts and pictures are loaded anew, and the store is
        // closed here rather than by the next start (a new process has no earlier store).
        Font::Shutdown();
        Texture::ClearCache();
        PrefsStore::Use(nullptr);
    }
    g_host = Median(rounds);
}
BENCHMARK(BM_HostStartupToFirstFrame)->Unit(benchmark::kMillisecond)->Iterations(40);

static void BM_MinimalSdlProgram(benchmark::State& state)
{
    const std::vector<std::string> pictures = MinimalProgramPictures(std::string(QUILL_SOURCE_ASSETS) + "/images/");
    std::vector<double> rounds;
    for (auto _ : state) {
        auto begin = std::chrono::steady_clock::now();
        RunMinimalSdlProgram(pictures, [&] {
            const double ms = MsSince(begin);
            if (rounds.empty()) g_minimalFirst = ms;
            rounds.push_back(ms);
        });
    }
    g_minimal = Median(rounds);
}
BENCHMARK(BM_MinimalSdlProgram)->Unit(benchmark::kMillisecond)->Iterations(40);

// Whole new processes in pairs, host and minimal program, which one runs first alternating from
// pair to pair. Reused: the host's data folder stays from run to run, as on every launch but the
// first. Fresh: the folder is removed before each host run, so the host creates its store, as on
// a first launch.
void WholeProcesses(bool fresh)
{
    const std::filesystem::path data = std::filesystem::temp_directory_path()
        / (fresh ? "quill_bench_startup_fresh" : "quill_bench_startup_process");
    const bench::PairMedians t = bench::TimePairs(40, QUILL_MINIMAL_PROGRAM, [&] {
        std::error_code ignored;
        if (fresh) std::filesystem::remove_all(data, ignored);
        return RunProcess({ QUILL_HOST_PROGRAM, "--headless", "--frames", "1", "--data-dir", data.string() });
    });
    if (!t.ok) {
        std::printf("whole processes: a run failed\n");
        return;
    }
    std::printf("start-up, a new process to the first frame and exit, %s data folder: host %.2f ms, minimal SDL2 "
                "program %.2f ms (medians of %zu pairs, either first in turn): %.2fx pair by pair (goal: within "
                "1.25x, under 100 ms): %s\n",
        fresh ? "a fresh" : "a reused", t.host, t.minimal, t.pairs, t.ratio,
        t.ratio <= 1.25 && t.host < 100 ? "met" : "NOT met");
}

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    if (g_host > 0 && g_minimal > 0) {
        std::printf("started again inside this process, to the first frame: %.2f ms, minimal SDL2 program %.2f ms "
                    "(medians): %.2fx\n",
            g_host, g_minimal, g_host / g_minimal);
        std::printf(
            "first round: start-up %.2f ms (cold process), minimal SDL2 program %.2f ms (after the host's rounds)\n",
            g_hostFirst, g_minimalFirst);
    }
    WholeProcesses(false);
    WholeProcesses(true);
    benchmark::Shutdown();
    return 0;
}
