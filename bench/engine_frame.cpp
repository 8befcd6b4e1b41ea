// Per-frame cost of the engine with 10,000 enabled components that have a per-frame hook and
// 10,000 live timers, next to a plain loop of 10,000 virtual calls doing the same work.
// Goal: the engine frame within 2x of the plain loop.
#include "platform/scene/Engine.h"
#include "platform/time/Timers.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <vector>

namespace {

const int kCount = std::getenv("QUILL_BENCH_COUNT") ? std::atoi(std::getenv("QUILL_BENCH_COUNT")) : 10000;

class Spinner : public quill::Component {
public:
    float angle = 0;

protected:
    void OnCreate() override { SetFrameUpdates(true); }
    void OnFrame() override { angle += 0.5f; }
};

struct PlainBase {
    virtual ~PlainBase() = default;
    virtual void Update() = 0;
};
struct PlainSpinner final : PlainBase {
    float angle = 0;
    void Update() override { angle += 0.5f; }
};

void EngineFrame(benchmark::State& state)
{
    const bool withTimers = state.range(0) != 0;
    quill::Engine engine;
    quill::SceneObject& root = engine.CreateObject("Root");
    for (int i = 0; i < kCount; ++i) engine.CreateObject("S", &root).AddComponent<Spinner>();
    quill::SubscriptionBag bag;
    int fired = 0;
    if (withTimers) {
        for (int i = 0; i < kCount; ++i) quill::Timers::Every(bag, 1.0f + i * 1e-4f, [&fired] { ++fired; });
    }
    engine.Frame(1 / 60.0f);
    for (auto _ : state) engine.Frame(1 / 60.0f);
    state.counters["timers_fired_per_frame"] = benchmark::Counter(fired, benchmark::Counter::kAvgIterations);
    state.SetLabel(withTimers ? "10k per-frame components + 10k timers" : "10k per-frame components");
}
BENCHMARK(EngineFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// Kept a real indirect call: without this the compiler guesses the one implementation and inlines it.
__attribute__((optimize("no-devirtualize-speculatively"))) void PlainVirtualLoop(benchmark::State& state)
{
    std::vector<std::unique_ptr<PlainBase>> items;
    for (int i = 0; i < kCount; ++i) items.push_back(std::make_unique<PlainSpinner>());
    for (auto _ : state) {
        for (auto& p : items) p->Update();
        benchmark::ClobberMemory();
    }
    state.SetLabel("floor: 10k virtual calls");
}
BENCHMARK(PlainVirtualLoop)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
