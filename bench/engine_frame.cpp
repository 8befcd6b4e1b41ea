// Per-frame cost of the engine with 10,000 enabled components that have a per-frame hook and
// 10,000 live timers, next to a plain loop of 10,000 virtual calls doing the same work.
// Goal: the engine frame within 2x of the plain loop.
#include "platform/scene/Engine.h"
#include "platform/time/Timers.h"
#include "support/BenchSupport.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

// The floor's types have external linkage: in an anonymous namespace the compiler sees their
// whole hierarchy and turns the "virtual" calls into inlined direct ones.
namespace benchfloor {
struct PlainBase {
    virtual ~PlainBase() = default;
    virtual void Update() = 0;
};
struct PlainSpinner : PlainBase {
    float angle = 0;
    void Update() override;
};
void PlainSpinner::Update() { angle += 0.5f; }
} // namespace benchfloor

namespace {

using benchfloor::PlainBase;
using benchfloor::PlainSpinner;

const int kCount = std::getenv("QUILL_BENCH_COUNT") ? std::atoi(std::getenv("QUILL_BENCH_COUNT")) : 10000;

class Spinner : public quill::Component {
public:
    float angle = 0;

protected:
    void OnCreate() override { SetFrameUpdates(true); }
    void OnFrame() override { angle += 0.5f; }
};

void EngineFrame(benchmark::State& state)
{
    // 0: no timers; 1: 10k repeating timers firing every 1-2 s; 2: 10k live timers not yet due.
    const int timers = static_cast<int>(state.range(0));
    quill::Engine engine;
    quill::SceneObject& root = engine.CreateObject("Root");
    for (int i = 0; i < kCount; ++i)
        engine.CreateObject("S", &root).AddComponent<Spinner>();
    quill::SubscriptionBag bag;
    int fired = 0;
    for (int i = 0; timers != 0 && i < kCount; ++i) {
        if (timers == 1) quill::Timers::Every(bag, 1.0f + i * 1e-4f, [&fired] { ++fired; });
        if (timers == 2) quill::Timers::After(bag, 3600.0f + i, [&fired] { ++fired; });
    }
    engine.Frame(1 / 60.0f);
    for (auto _ : state)
        engine.Frame(1 / 60.0f);
    state.counters["timers_fired_per_frame"] = benchmark::Counter(fired, benchmark::Counter::kAvgIterations);
    const char* labels[]
        = { "10k per-frame components", "+ 10k timers firing every 1-2 s", "+ 10k live timers not yet due" };
    state.SetLabel(labels[timers]);
}
BENCHMARK(EngineFrame)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

// Kept a real indirect call: without this GCC guesses the one implementation and inlines it (clang
// guesses only with whole-program vtables, which this build does not use, and has no such switch).
#if defined(__GNUC__) && !defined(__clang__)
#define KEEP_VIRTUAL_CALLS __attribute__((optimize("no-devirtualize-speculatively", "no-devirtualize")))
#else
#define KEEP_VIRTUAL_CALLS
#endif
KEEP_VIRTUAL_CALLS void PlainVirtualLoop(benchmark::State& state)
{
    std::vector<std::unique_ptr<PlainBase>> items;
    for (int i = 0; i < kCount; ++i)
        items.push_back(std::make_unique<PlainSpinner>());
    for (auto _ : state) {
        for (auto& p : items)
            p->Update();
        benchmark::ClobberMemory();
    }
    state.SetLabel("floor: 10k virtual calls");
}
BENCHMARK(PlainVirtualLoop)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    bench::FastestRunReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    const double floor = reporter.times["PlainVirtualLoop"];
    const char* what[] = { "10k per-frame components", "10k per-frame components and 10k timers firing every 1-2 s",
        "10k per-frame components and 10k live timers not due" };
    for (int k = 0; k < 3 && floor > 0; ++k) {
        const double t = reporter.times["EngineFrame/" + std::to_string(k)];
        std::printf("fastest runs: a frame with %s %.1f us, 10k virtual calls %.1f us: %.2fx (goal: within 2x): %s\n",
            what[k], t, floor, t / floor, t / floor <= 2.0 ? "met" : "NOT met");
    }
    return 0;
}
