// Screen capture costs on the widget gallery at 1080 x 1920 (software renderer): reading the
// frame, reading and encoding it as PNG, and the longest frame the host runs while the worker
// encodes a capture (goal: none over 33 ms, so encoding never stalls the app).
#include "platform/capture/PngCodec.h"
#include "platform/capture/PngWorker.h"
#include "platform/capture/ScreenCapture.h"
#include "platform/log/Log.h"
#include "support/BenchSupport.h"
#include "support/HeadlessGallery.h"

#include <SDL.h>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <filesystem>

using namespace quill;

namespace {
struct Gallery : bench::HeadlessGallery {
    Gallery()
        : HeadlessGallery("quill_bench_capture")
    {
    }
    SDL_Renderer* Renderer() { return app.GetDisplay().Renderer(); }
};

Gallery& TheGallery()
{
    static Gallery gallery;
    return gallery;
}
double g_longest = 0, g_encode = 0;
} // namespace

static void BM_ReadFullFrame(benchmark::State& state)
{
    Gallery& g = TheGallery();
    for (auto _ : state) {
        RgbaImage image = ScreenCapture::ReadAll(g.Renderer());
        benchmark::DoNotOptimize(image.Data());
    }
}
BENCHMARK(BM_ReadFullFrame)->Unit(benchmark::kMillisecond);

static void BM_ReadAndEncodeFullFrame(benchmark::State& state)
{
    Gallery& g = TheGallery();
    size_t bytes = 0;
    double total = 0;
    for (auto _ : state) {
        auto begin = std::chrono::steady_clock::now();
        RgbaImage image = ScreenCapture::ReadAll(g.Renderer());
        PngResult png = PngCodec::Encode(image);
        total += bench::MsSince(begin);
        bytes = png.bytes.size();
        benchmark::DoNotOptimize(png.bytes.data());
    }
    g_encode = total / static_cast<double>(state.iterations());
    state.counters["png_kb"] = static_cast<double>(bytes) / 1024.0;
}
BENCHMARK(BM_ReadAndEncodeFullFrame)->Unit(benchmark::kMillisecond)->Iterations(5);

// The host keeps running frames (engine, tweens, drawing) while the worker encodes; the capture
// itself is read at the end of the first frame, as the app's captures are.
static void BM_LongestFrameWhileEncoding(benchmark::State& state)
{
    Gallery& g = TheGallery();
    PngWorker worker;
    double longest = 0, total = 0;
    int frames = 0;
    for (auto _ : state) {
        bool done = false;
        auto begin = std::chrono::steady_clock::now();
        g.app.StepFrame(1.0f / 60.0f);
        worker.Encode(ScreenCapture::ReadAll(g.Renderer()), {}, [&done](const PngResult&) { done = true; });
        longest = std::max(longest, bench::MsSince(begin));
        while (!done) {
            auto start = std::chrono::steady_clock::now();
            g.app.StepFrame(1.0f / 60.0f);
            worker.DeliverFinished();
            const double ms = bench::MsSince(start);
            longest = std::max(longest, ms);
            total += ms;
            ++frames;
        }
    }
    g_longest = longest;
    state.counters["longest_frame_ms"] = longest;
    state.counters["mean_frame_ms"] = frames ? total / frames : 0;
    state.counters["frames_during_encode"] = static_cast<double>(frames) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_LongestFrameWhileEncoding)->Unit(benchmark::kMillisecond)->Iterations(5);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    std::printf(
        "full-frame capture and PNG encoding %.1f ms; longest frame while encoding %.1f ms (goal: none over 33 ms)\n",
        g_encode, g_longest);
    TheGallery().app.Stop();
    benchmark::Shutdown();
    return 0;
}
