// Stepping 10,000 concurrent tweens: the engine's tween manager, next to tweeny stepping the same
// 10,000 tweens with its own tween objects, and next to a plain loop computing the same ease over
// arrays (the floor). Goal: the manager at least 2x faster than tweeny.
#include "platform/tween/Ease.h"
#include "platform/tween/TweenManager.h"
#include "support/BenchSupport.h"

#include <benchmark/benchmark.h>
#include <cstdint> // tweeny's headers need it before them with g++ 12
#include <cstdio>
#include <memory>
#include <tweeny/tweeny.h>
#include <vector>

namespace {

constexpr int Count = 10000;
constexpr float Frame = 1.0f / 60.0f;

// Durations spread between 20 and 60 s so that no tween ends during a measurement; each one
// loops forever, so a long run keeps stepping live tweens.
float Duration(int i) { return 20.0f + static_cast<float>(i % 400) * 0.1f; }

void BM_TweenManager(benchmark::State& state)
{
    quill::TweenManager manager;
    std::vector<float> values(Count, 0.0f);
    for (int i = 0; i < Count; ++i)
        manager.To(std::make_unique<quill::FloatTweenTarget>(&values[i], 1), 1.0f, Duration(i)).SetLoops(-1);
    for (auto _ : state) {
        manager.Step(Frame);
        benchmark::DoNotOptimize(values.data());
    }
    state.SetItemsProcessed(state.iterations() * Count);
}
BENCHMARK(BM_TweenManager);

void BM_Tweeny(benchmark::State& state)
{
    std::vector<tweeny::tween<float>> tweens;
    tweens.reserve(Count);
    for (int i = 0; i < Count; ++i)
        tweens.push_back(tweeny::from(0.0f)
                             .to(1.0f)
                             .during(static_cast<std::uint32_t>(Duration(i) * 1000))
                             .via(tweeny::easing::quadraticOut));
    std::vector<float> values(Count, 0.0f);
    const int step = static_cast<int>(Frame * 1000 + 0.5f);
    for (auto _ : state) {
        for (int i = 0; i < Count; ++i) {
            auto& t = tweens[i];
            if (t.progress() >= 1.0f) t.seek(0);
            values[i] = t.step(step);
        }
        benchmark::DoNotOptimize(values.data());
    }
    state.SetItemsProcessed(state.iterations() * Count);
}
BENCHMARK(BM_Tweeny);

void BM_PlainLoop(benchmark::State& state)
{
    std::vector<float> elapsed(Count, 0.0f), duration(Count), from(Count, 0.0f), to(Count, 1.0f), values(Count);
    for (int i = 0; i < Count; ++i)
        duration[i] = Duration(i);
    for (auto _ : state) {
        for (int i = 0; i < Count; ++i) {
            float e = elapsed[i] + Frame;
            if (e >= duration[i]) e -= duration[i];
            elapsed[i] = e;
            values[i] = from[i] + (to[i] - from[i]) * quill::EaseValue(quill::Ease::OutQuad, e / duration[i]);
        }
        benchmark::DoNotOptimize(values.data());
    }
    state.SetItemsProcessed(state.iterations() * Count);
}
BENCHMARK(BM_PlainLoop);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    bench::FastestRunReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    const double ours = reporter.times["BM_TweenManager"], tweeny = reporter.times["BM_Tweeny"],
                 plain = reporter.times["BM_PlainLoop"];
    if (ours > 0)
        std::printf(
            "fastest runs, stepping 10,000 tweens: ours %.1f us, tweeny %.1f us, plain loop %.1f us: %.2fx faster "
            "than tweeny (goal: 2x faster than tweeny): %s\n",
            ours / 1000, tweeny / 1000, plain / 1000, tweeny / ours, tweeny / ours >= 2.0 ? "met" : "NOT met");
    return 0;
}
