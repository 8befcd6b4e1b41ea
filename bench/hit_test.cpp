// Hit-testing among 1,000 widgets on a canvas: the topmost widget under a point, found in
// reverse drawing order through rectangles, switches and filters.
#include "platform/device/Device.h"
#include "platform/scene/Engine.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/PointerDispatcher.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/UiSystem.h"

#include <benchmark/benchmark.h>
#include <vector>

namespace {

// 100 panels of 9 overlapping children each: 1,000 images in a two-level tree.
void Build(quill::Engine& engine)
{
    auto& canvas = engine.CreateObject("Canvas");
    canvas.AddComponent<quill::RectTransform>();
    canvas.AddComponent<quill::Canvas>();
    for (int p = 0; p < 100; ++p) {
        auto& panel = engine.CreateObject("Panel", &canvas);
        auto& rt = panel.AddComponent<quill::RectTransform>();
        rt.SetSizeDelta({ 100, 180 });
        rt.SetAnchoredPosition({ -450.0f + (p % 10) * 100.0f, -810.0f + (p / 10) * 180.0f });
        panel.AddComponent<quill::Image>();
        for (int c = 0; c < 9; ++c) {
            auto& child = engine.CreateObject("Item", &panel);
            auto& crt = child.AddComponent<quill::RectTransform>();
            crt.SetSizeDelta({ 40, 40 });
            crt.SetAnchoredPosition({ -30.0f + (c % 3) * 30.0f, -60.0f + (c / 3) * 60.0f });
            child.AddComponent<quill::Image>().acceptsInput = (c % 4) != 0;
        }
    }
}

void BM_HitTest1000(benchmark::State& state)
{
    quill::Device::Reset();
    quill::Engine engine;
    quill::UiSystem::Install(engine);
    Build(engine);
    std::vector<quill::Vec2> points;
    for (int i = 0; i < 256; ++i)
        points.push_back({ static_cast<float>((i * 37) % 1080), static_cast<float>((i * 91) % 1920) });
    std::size_t k = 0;
    int hits = 0;
    for (auto _ : state) {
        hits += quill::PointerDispatcher::HitTest(engine, points[k++ & 255]) != nullptr;
        benchmark::ClobberMemory();
    }
    state.counters["widgets"] = 1000;
    state.counters["hit_share"] = static_cast<double>(hits) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_HitTest1000);

// The layout pass the engine runs twice a frame over the same 1,000 widgets.
void BM_LayoutPass1000(benchmark::State& state)
{
    quill::Device::Reset();
    quill::Engine engine;
    quill::UiSystem::Install(engine);
    Build(engine);
    for (auto _ : state)
        quill::UiSystem::UpdateLayout(engine);
}
BENCHMARK(BM_LayoutPass1000);

// Building the drawing order alone, as the renderer does once a frame.
void BM_DrawList1000(benchmark::State& state)
{
    quill::Device::Reset();
    quill::Engine engine;
    quill::UiSystem::Install(engine);
    Build(engine);
    for (auto _ : state)
        benchmark::DoNotOptimize(quill::UiSystem::DrawList(engine));
}
BENCHMARK(BM_DrawList1000);

} // namespace

BENCHMARK_MAIN();
