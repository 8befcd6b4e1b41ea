// Software-rendered frame time of the widget gallery at 1080 x 1920, next to the same quads and
// glyphs drawn with plain SDL calls (the painter's calls of one frame, recorded and replayed
// without any scene walk). Goals: within 1.1x of the plain calls, and under 8 ms.
#include "platform/device/Device.h"
#include "support/HeadlessGallery.h"

#include <SDL.h>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <unordered_map>

using namespace quill;

namespace {
double g_scene = 0, g_plain = 0;

struct Gallery : bench::HeadlessGallery {
    Gallery()
        : HeadlessGallery("quill_bench_render")
    {
    }
    void DrawOnly()
    {
        app.GetDisplay().BeginFrame({ 0, 0, 0, 1 });
        app.Renderer().Draw(app.GetEngine());
        SDL_RenderFlush(app.GetDisplay().Renderer());
    }
};

Gallery& TheGallery()
{
    static Gallery gallery;
    return gallery;
}

void Replay(SDL_Renderer* r, const std::vector<PaintOp>& ops)
{
    for (const PaintOp& op : ops) {
        switch (op.kind) {
        case PaintOp::Kind::Copy:
            SDL_SetTextureColorMod(op.texture, op.color.r, op.color.g, op.color.b);
            SDL_SetTextureAlphaMod(op.texture, op.color.a);
            SDL_SetTextureBlendMode(op.texture, op.blend);
            SDL_RenderCopyF(r, op.texture, op.hasSrc ? &op.src : nullptr, &op.dst);
            break;
        case PaintOp::Kind::Fill:
            SDL_SetRenderDrawBlendMode(r, op.blend);
            SDL_SetRenderDrawColor(r, op.color.r, op.color.g, op.color.b, op.color.a);
            SDL_RenderFillRectF(r, &op.dst);
            break;
        case PaintOp::Kind::Geometry:
            if (op.texture) SDL_SetTextureBlendMode(op.texture, SDL_BLENDMODE_BLEND);
            SDL_RenderGeometry(r, op.texture, op.vertices.data(), static_cast<int>(op.vertices.size()), nullptr, 0);
            break;
        }
    }
}
} // namespace

static void BM_GalleryFrameDraw(benchmark::State& state)
{
    Gallery& g = TheGallery();
    double total = 0;
    for (auto _ : state) {
        auto begin = std::chrono::steady_clock::now();
        g.DrawOnly();
        total += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count();
    }
    g_scene = total / static_cast<double>(state.iterations());
    state.counters["draw_calls"] = g.app.Renderer().GetPainter().DrawCalls() / static_cast<double>(state.iterations());
    g.app.Renderer().GetPainter().ResetStats();
}
BENCHMARK(BM_GalleryFrameDraw)->Unit(benchmark::kMillisecond)->MinTime(1.0);

static void BM_PlainSdlSameCalls(benchmark::State& state)
{
    Gallery& g = TheGallery();
    std::vector<PaintOp> ops;
    g.app.Renderer().GetPainter().Record(&ops);
    g.DrawOnly();
    g.app.Renderer().GetPainter().Record(nullptr);
    SDL_Renderer* r = g.app.GetDisplay().Renderer();
    // The headless painter reads pictures' pixels and makes no textures: the plain program
    // makes its textures from the same pixels first, as any SDL program would at start-up.
    std::unordered_map<SDL_Surface*, SDL_Texture*> made;
    for (PaintOp& op : ops) {
        if (op.texture || !op.pixels) continue;
        SDL_Texture*& t = made[op.pixels];
        if (!t) t = SDL_CreateTextureFromSurface(r, op.pixels);
        op.texture = t;
    }
    double total = 0;
    for (auto _ : state) {
        auto begin = std::chrono::steady_clock::now();
        SDL_SetRenderDrawColor(r, 0, 0, 0, 255);
        SDL_RenderClear(r);
        Replay(r, ops);
        SDL_RenderFlush(r);
        total += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count();
    }
    g_plain = total / static_cast<double>(state.iterations());
    state.counters["sdl_calls"] = static_cast<double>(ops.size());
    for (auto& [pixels, texture] : made)
        SDL_DestroyTexture(texture);
}
BENCHMARK(BM_PlainSdlSameCalls)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// The whole frame as the host runs it: engine hooks, tweens, layout, drawing.
static void BM_GalleryWholeFrame(benchmark::State& state)
{
    Gallery& g = TheGallery();
    for (auto _ : state)
        g.app.StepFrame(1.0f / 60.0f);
}
BENCHMARK(BM_GalleryWholeFrame)->Unit(benchmark::kMillisecond)->MinTime(1.0);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    if (g_plain > 0 && g_scene > 0) {
        std::printf("gallery draw %.2f ms, plain SDL calls %.2f ms: %.2fx (goal: within 1.1x, under 8 ms): %s\n",
            g_scene, g_plain, g_scene / g_plain, g_scene / g_plain <= 1.1 && g_scene < 8 ? "met" : "NOT met");
    }
    TheGallery().app.Stop();
    benchmark::Shutdown();
    return 0;
}
