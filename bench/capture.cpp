// Screen capture costs at 1080 x 1920 on the software renderer: reading the frame, reading and
// encoding it as PNG, and the longest frame drawn while the worker encodes a capture (the frames
// must stay under 33 ms, so encoding can never run inside a frame).
#include "host/Painter.h"
#include "platform/capture/PngCodec.h"
#include "platform/capture/PngWorker.h"
#include "platform/capture/ScreenCapture.h"

#include <SDL.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <vector>

using namespace quill;

namespace {
constexpr int W = 1080, H = 1920;

// A frame of gallery-like content: a few hundred coloured, partly transparent textured quads.
struct Scene {
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, W, H, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
    SDL_Texture* texture = nullptr;
    Painter painter { renderer, H };

    Scene()
    {
        SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 128, 128, 32, SDL_PIXELFORMAT_ARGB8888);
        auto* px = static_cast<Uint32*>(s->pixels);
        for (int y = 0; y < 128; ++y)
            for (int x = 0; x < 128; ++x) {
                const float d = std::hypot(x - 64.0f, y - 64.0f);
                const Uint32 a = d < 60 ? 255 : d < 64 ? static_cast<Uint32>((64 - d) * 64) : 0;
                px[y * 128 + x] = (a << 24) | (static_cast<Uint32>(x * 2) << 16) | (static_cast<Uint32>(y * 2) << 8) | 0x80;
            }
        texture = SDL_CreateTextureFromSurface(renderer, s);
        SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
        SDL_FreeSurface(s);
    }
    ~Scene()
    {
        SDL_DestroyTexture(texture);
        SDL_DestroyRenderer(renderer);
        SDL_FreeSurface(surface);
    }
    void Draw(int frame)
    {
        SDL_SetRenderDrawColor(renderer, 30, 30, 40, 255);
        SDL_RenderClear(renderer);
        for (int i = 0; i < 300; ++i) {
            const float x = static_cast<float>((i * 97 + frame * 3) % (W - 128));
            const float y = static_cast<float>((i * 53) % (H - 128));
            painter.Image(texture, nullptr, { x, y, 128, 128 }, { 1, 1 - (i % 5) * 0.1f, 1, 0.8f });
        }
    }
};

double Ms(std::chrono::steady_clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }
}

static void BM_ReadFullFrame(benchmark::State& state)
{
    Scene scene;
    scene.Draw(0);
    for (auto _ : state) {
        RgbaImage image = ScreenCapture::ReadAll(scene.renderer);
        benchmark::DoNotOptimize(image.Data());
    }
}
BENCHMARK(BM_ReadFullFrame)->Unit(benchmark::kMillisecond);

static void BM_ReadAndEncodeFullFrame(benchmark::State& state)
{
    Scene scene;
    scene.Draw(0);
    size_t bytes = 0;
    for (auto _ : state) {
        RgbaImage image = ScreenCapture::ReadAll(scene.renderer);
        PngResult png = PngCodec::Encode(image);
        bytes = png.bytes.size();
        benchmark::DoNotOptimize(png.bytes.data());
    }
    state.counters["png_kb"] = static_cast<double>(bytes) / 1024.0;
}
BENCHMARK(BM_ReadAndEncodeFullFrame)->Unit(benchmark::kMillisecond)->Iterations(5);

// Frames keep being drawn (and the capture read at the end of one of them) while the worker
// encodes; the longest of those frames, the capture frame included, is the figure that matters.
static void BM_LongestFrameWhileEncoding(benchmark::State& state)
{
    Scene scene;
    PngWorker worker;
    double longest = 0, total = 0;
    int frames = 0;
    for (auto _ : state) {
        bool done = false;
        int frame = 0;
        auto begin = std::chrono::steady_clock::now();
        scene.Draw(frame++);
        worker.Encode(ScreenCapture::ReadAll(scene.renderer), {}, [&done](const PngResult&) { done = true; });
        longest = std::max(longest, Ms(std::chrono::steady_clock::now() - begin));
        while (!done) {
            auto start = std::chrono::steady_clock::now();
            scene.Draw(frame++);
            worker.DeliverFinished();
            const double ms = Ms(std::chrono::steady_clock::now() - start);
            longest = std::max(longest, ms);
            total += ms;
            ++frames;
        }
    }
    state.counters["longest_frame_ms"] = longest;
    state.counters["mean_frame_ms"] = frames ? total / frames : 0;
    state.counters["frames_during_encode"] = static_cast<double>(frames) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_LongestFrameWhileEncoding)->Unit(benchmark::kMillisecond)->Iterations(5);

BENCHMARK_MAIN();
