// Three heaps (game time, real time, frame count) of due timers; cancelled timers are dropped
// lazily when they reach the top, so cancelling is O(1).
#include "platform/time/Timers.h"

#include "platform/log/Log.h"
#include "platform/time/Time.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <memory>
#include <vector>

namespace quill {

namespace {

struct TimerState final : Cancelable {
    std::function<void()> fn;
    double interval = 0; // seconds or frames; 0 for one-shot timers of time
    int ticksLeft = 0;   // 0: unlimited (repeating) / 1: one-shot
    bool repeating = false;
    bool cancelled = false;
    void Cancel() override { cancelled = true; }
    bool IsActive() const override { return !cancelled; }
};

struct Entry {
    double due;
    unsigned long long seq;
    std::shared_ptr<TimerState> timer;
};

struct Later {
    bool operator()(const Entry& a, const Entry& b) const
    {
        return a.due != b.due ? a.due > b.due : a.seq > b.seq;
    }
};

struct Heaps {
    std::vector<Entry> game, real, frames;
    unsigned long long seq = 0;
};
Heaps& H()
{
    static Heaps heaps;
    return heaps;
}

void Push(std::vector<Entry>& heap, double due, std::shared_ptr<TimerState> t)
{
    heap.push_back({ due, H().seq++, std::move(t) });
    std::push_heap(heap.begin(), heap.end(), Later {});
}

std::vector<Entry>& HeapFor(TimeKind k) { return k == TimeKind::Game ? H().game : H().real; }
double Now(TimeKind k) { return k == TimeKind::Game ? Time::GameTime() : Time::RealTime(); }

void Fire(const std::shared_ptr<TimerState>& t)
{
    try {
        t->fn();
    } catch (const std::exception& e) {
        Log::Error(std::string("Timers: a timer callback failed: ") + e.what());
    }
}

// Fires every entry due at 'now'. A repeating timer fires at most once per step.
// Timers made during the step wait for the next one, so a callback cannot loop the step.
void Drain(std::vector<Entry>& heap, double now, bool frames)
{
    const unsigned long long madeBefore = H().seq;
    static std::vector<Entry> again; // kept between steps; a step does not allocate
    const size_t againStart = again.size(); // a timer callback may step again (nested engines in tests)
    while (!heap.empty() && heap.front().due <= now + 1e-9) {
        std::pop_heap(heap.begin(), heap.end(), Later {});
        Entry e = std::move(heap.back());
        heap.pop_back();
        TimerState& t = *e.timer;
        if (t.cancelled) continue;
        if (e.seq >= madeBefore) {
            again.push_back(std::move(e));
            continue;
        }
        bool last = !t.repeating || (t.ticksLeft > 0 && --t.ticksLeft == 0);
        if (last) t.cancelled = true;
        Fire(e.timer);
        if (!last && !t.cancelled) {
            double next = e.due + t.interval;
            if (next <= now) next = frames ? now + 1 : now + t.interval;
            e.due = next;
            e.seq = H().seq++;
            again.push_back(std::move(e));
        }
    }
    for (size_t i = againStart; i < again.size(); ++i) {
        heap.push_back(std::move(again[i]));
        std::push_heap(heap.begin(), heap.end(), Later {});
    }
    again.resize(againStart);
}

std::shared_ptr<TimerState> Make(std::function<void()> fn)
{
    auto t = std::make_shared<TimerState>();
    t->fn = std::move(fn);
    return t;
}

double Sanitize(float seconds) { return std::isfinite(seconds) && seconds > 0 ? seconds : 0.0; }

} // namespace

Subscription Timers::After(float seconds, std::function<void()> fn, TimeKind clock)
{
    auto t = Make(std::move(fn));
    Push(HeapFor(clock), Now(clock) + Sanitize(seconds), t);
    return Subscription(t);
}

namespace {
std::shared_ptr<TimerState> StartEvery(float seconds, std::function<void()> fn, const EveryOptions& options)
{
    auto t = Make(std::move(fn));
    t->repeating = true;
    t->interval = std::max(Sanitize(seconds), 1e-6);
    t->ticksLeft = std::max(0, options.ticks);
    Push(HeapFor(options.clock), Now(options.clock) + t->interval, t);
    return t;
}

// The first tick of a timer that starts at once; it counts as one of its ticks.
void FirstTick(const std::shared_ptr<TimerState>& t)
{
    if (t->cancelled) return;
    if (t->ticksLeft > 0 && --t->ticksLeft == 0) t->cancelled = true;
    Fire(t);
}
}

Subscription Timers::Every(float seconds, std::function<void()> fn, EveryOptions options)
{
    auto t = StartEvery(seconds, std::move(fn), options);
    if (options.firstAtOnce) FirstTick(t);
    return Subscription(t);
}

Subscription Timers::AfterFrames(int frames, std::function<void()> fn)
{
    auto t = Make(std::move(fn));
    Push(H().frames, static_cast<double>(Time::FrameCount() + std::max(frames, 0)), t);
    return Subscription(t);
}

void Timers::After(SubscriptionBag& bag, float seconds, std::function<void()> fn, TimeKind clock)
{
    bag.Add(After(seconds, std::move(fn), clock));
}

void Timers::Every(SubscriptionBag& bag, float seconds, std::function<void()> fn, EveryOptions options)
{
    auto t = StartEvery(seconds, std::move(fn), options);
    bag.Add(Subscription(t));
    if (options.firstAtOnce) FirstTick(t);
}

void Timers::AfterFrames(SubscriptionBag& bag, int frames, std::function<void()> fn)
{
    bag.Add(AfterFrames(frames, std::move(fn)));
}

void Timers::EveryFrames(SubscriptionBag& bag, int frames, std::function<void()> fn)
{
    auto t = Make(std::move(fn));
    t->repeating = true;
    t->interval = std::max(frames, 1);
    Push(H().frames, static_cast<double>(Time::FrameCount() + t->interval), t);
    bag.Add(Subscription(t));
}

int Timers::LiveCount()
{
    int n = 0;
    for (auto* heap : { &H().game, &H().real, &H().frames }) {
        for (auto& e : *heap) n += e.timer->cancelled ? 0 : 1;
    }
    return n;
}

void Timers::Step()
{
    Drain(H().game, Time::GameTime(), false);
    Drain(H().real, Time::RealTime(), false);
    Drain(H().frames, static_cast<double>(Time::FrameCount()), true);
}

void Timers::Reset() { H() = Heaps {}; }

} // namespace quill
