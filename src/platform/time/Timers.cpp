// Main-thread timers on three timing wheels (game time, real time, frame count). A step takes
// out what fell due, in due time then creation order, and fires it; callbacks and schedules
// live in a slot array, so the wheels only move small plain records.
#include "platform/time/Timers.h"

#include "platform/log/Log.h"
#include "platform/time/Time.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cmath>
#include <cstdint>
#include <exception>
#include <limits>
#include <memory>
#include <vector>

namespace quill {

namespace {

constexpr double kDueSlack = 1e-9; // a timer due this close after the clock's reading counts as due

// A timer's place in a wheel: when it falls due, and its slot. Kept small, as the wheels move
// entries about; a timer's rank among equal due times is in its slot.
struct Entry {
    double due = 0;
    std::uint32_t slot = 0;
};

// A timer's callback and schedule. Slots are reused; 'id' (never repeated in a run) tells a
// timer's handle whether the slot still holds its timer.
struct alignas(64) Slot {
    std::function<void()> fn;
    double interval = 0; // seconds or frames between the ticks of a repeating timer
    std::uint64_t id = 0; // 0: free
    std::uint64_t seq = 0; // rank among equal due times: creation, or rescheduling, order
    int ticksLeft = 0; // 0: unlimited (repeating) / 1: one-shot
    bool repeating = false;
    bool ended = false; // cancelled or past its last tick; freed when its entry next comes up
    bool running = false; // its callback is on the stack
    bool freeLater = false; // freed while running: freed when the callback returns
};

// Slots in fixed chunks, so a slot stays put while its callback runs and makes more timers.
class SlotArray {
public:
    Slot& operator[](std::uint32_t i) { return _chunks[i >> kChunkBits][i & (kChunk - 1)]; }
    std::uint32_t Size() const { return _size; }
    std::uint32_t Add()
    {
        if (_size == _chunks.size() * kChunk) _chunks.push_back(std::make_unique<Slot[]>(kChunk));
        return _size++;
    }

private:
    static constexpr int kChunkBits = 8, kChunk = 1 << kChunkBits;
    std::vector<std::unique_ptr<Slot[]>> _chunks;
    std::uint32_t _size = 0;
};

// Due time first, then rank (kept in the slot, needed only for equal times).
struct DueOrder {
    SlotArray& slots;
    bool operator()(const Entry& a, const Entry& b) const
    {
        return a.due != b.due ? a.due < b.due : slots[a.slot].seq < slots[b.slot].seq;
    }
};

// Sorts entries that are nearly in order with an insertion sort; a badly ordered run falls
// back to a full sort.
void SortNearlySorted(Entry* first, Entry* last, DueOrder before)
{
    if (last - first < 2) return; // also an empty vector's null data(), where first + 1 is undefined
    std::ptrdiff_t budget = 8 * (last - first) + 64;
    for (Entry* i = first + 1; i < last; ++i) {
        if (!before(*i, *(i - 1))) continue;
        Entry v = *i;
        Entry* j = i;
        for (; j > first && before(v, *(j - 1)); --j, --budget)
            *j = *(j - 1);
        *j = v;
        if (budget < 0) {
            std::sort(first, last, before);
            return;
        }
    }
}

// A growable run of entries whose append stays inline on the firing path.
class Bucket {
public:
    // Takes the fields one by one: a whole Entry just written field by field would be read back
    // through the store buffer, which stalls.
    void Append(double due, std::uint32_t slot)
    {
        if (_size == _capacity) Grow();
        Entry& e = _data[_size++];
        e.due = due;
        e.slot = slot;
    }
    const Entry* begin() const { return _data.get(); }
    const Entry* end() const { return _data.get() + _size; }
    bool Empty() const { return _size == 0; }
    void Clear() { _size = 0; } // keeps the storage: a steady stream of timers does not allocate
    template <class Keep> void KeepIf(Keep keep)
    {
        std::uint32_t kept = 0;
        for (std::uint32_t i = 0; i < _size; ++i) {
            if (keep(_data[i])) _data[kept++] = _data[i];
        }
        _size = kept;
    }

private:
    void Grow()
    {
        _capacity = std::max<std::uint32_t>(8, _capacity * 2);
        auto bigger = std::make_unique<Entry[]>(_capacity);
        std::copy(begin(), end(), bigger.get());
        _data = std::move(bigger);
    }

    std::unique_ptr<Entry[]> _data;
    std::uint32_t _size = 0, _capacity = 0;
};

// A timing wheel over blocks of time (1/16 s, or one frame). The open block, the one the
// clock is in, is a run sorted by due time that a step reads from the front, plus the few
// entries added to it since it opened. Later blocks sit in a hierarchy of buckets: level L has
// 64 buckets of 64^L blocks each, placed relative to the open block, so an entry sits at the
// level of the highest 6-bit digit in which its block differs from the open one. The lowest
// filled bucket always holds the next block to open; a bucket of a higher level is spread
// over the levels below when its first block opens. So a timer is written into a bucket,
// moved down a level now and then, sorted once with its block, and read once. Entries due
// by the time already taken out (made during a step) wait in a late list for the next step.
class Wheel {
public:
    Wheel(double blocksPerUnit, int subBits)
        : _blocksPerUnit(blocksPerUnit)
        , _subBits(subBits)
    {
    }

    void Insert(double due, std::uint32_t slot)
    {
        if (due <= _taken) {
            _late.push_back({ .due = due, .slot = slot });
            _lateMin = std::min(_lateMin, due);
            return;
        }
        const std::uint64_t block = Block(due);
        if (block == _open)
            _added.push_back({ .due = due, .slot = slot });
        else
            Place(due, block, slot);
    }

    // Appends every entry due at 'limit', in due order except for the late and added entries,
    // which are few (the caller sorts what it takes).
    void TakeDue(double limit, std::vector<Entry>& out, DueOrder before)
    {
        if (_lateMin <= limit) {
            out.insert(out.end(), _late.begin(), _late.end());
            _late.clear();
            _lateMin = kNever;
        }
        if (!(limit > _taken)) return;
        const std::uint64_t target = Block(limit);
        for (;;) {
            for (; _runAt < _run.size() && _run[_runAt].due <= limit; ++_runAt)
                out.push_back(_run[_runAt]);
            if (_runAt == _run.size() && _runAt > 0) {
                _run.clear();
                _runAt = 0;
            }
            if (!_added.empty()) {
                std::erase_if(_added, [&](const Entry& e) {
                    if (e.due > limit) return false;
                    out.push_back(e);
                    return true;
                });
            }
            if (target == _open) break;
            // Every entry of the open block is out now. Open the next block that holds entries,
            // if it starts by the target; else the target's block, empty.
            int level = 0;
            while (level < kLevels && _filled[level] == 0)
                ++level;
            if (level == kLevels) {
                _open = target;
                break;
            }
            const int digit = std::countr_zero(_filled[level]);
            const int shift = kBits * level;
            const std::uint64_t above = shift + kBits >= 64 ? 0 : ~0ull << (shift + kBits);
            const std::uint64_t next = (_open & above) | (static_cast<std::uint64_t>(digit) << shift);
            if (next > target) {
                _open = target;
                break;
            }
            _open = next;
            _filled[level] &= ~(1ull << digit);
            Bucket& bucket = _buckets[level][digit];
            for (const Entry& e : bucket) {
                const std::uint64_t block = Block(e.due);
                if (block == next)
                    _run.push_back(e);
                else
                    Place(e.due, block, e.slot); // a lower level, relative to the opened block
            }
            bucket.Clear();
            SortRun(before);
        }
        _taken = limit;
    }

    // The earliest due time of any entry, cancelled ones included (they come out when due);
    // never for none. The lowest filled bucket of the lowest filled level holds the next block
    // to open, so only that bucket is read beyond the open block's entries.
    double EarliestDue() const
    {
        double earliest = _lateMin;
        if (_runAt < _run.size()) earliest = std::min(earliest, _run[_runAt].due);
        for (const Entry& e : _added)
            earliest = std::min(earliest, e.due);
        for (int level = 0; level < kLevels; ++level) {
            if (_filled[level] == 0) continue;
            for (const Entry& e : _buckets[level][std::countr_zero(_filled[level])])
                earliest = std::min(earliest, e.due);
            break;
        }
        return earliest;
    }

    // Removes the entries for which 'dead' holds, handing each one's slot to 'taken'.
    template <class Dead> void RemoveIf(Dead dead, std::vector<std::uint32_t>& taken)
    {
        auto keep = [&](const Entry& e) {
            if (!dead(e.slot)) return true;
            taken.push_back(e.slot);
            return false;
        };
        for (int level = 0; level < kLevels; ++level) {
            for (int digit = 0; digit < 64; ++digit) {
                Bucket& bucket = _buckets[level][digit];
                if (bucket.Empty()) continue;
                bucket.KeepIf(keep);
                if (bucket.Empty()) _filled[level] &= ~(1ull << digit);
            }
        }
        auto drop = [&](const Entry& e) { return !keep(e); };
        _run.erase(std::remove_if(_run.begin() + static_cast<std::ptrdiff_t>(_runAt), _run.end(), drop), _run.end());
        std::erase_if(_added, drop);
        std::erase_if(_late, drop);
        _lateMin = kNever;
        for (const Entry& e : _late)
            _lateMin = std::min(_lateMin, e.due);
    }

private:
    static constexpr int kBits = 6;
    static constexpr int kLevels = 11; // 66 bits: blocks are capped at 2^62
    static constexpr std::uint64_t kMaxBlock = 1ull << 62;
    static constexpr double kNever = std::numeric_limits<double>::infinity();

    std::uint64_t Block(double due) const
    {
        double x = due * _blocksPerUnit;
        if (!(x > 0)) return 0;
        if (x >= static_cast<double>(kMaxBlock)) return kMaxBlock; // far future: sorted out when it comes near
        return static_cast<std::uint64_t>(static_cast<std::int64_t>(x));
    }

    void Place(double due, std::uint64_t block, std::uint32_t slot)
    {
        const int level = (63 - std::countl_zero(block ^ _open)) / kBits;
        const int digit = static_cast<int>((block >> (kBits * level)) & 63);
        _buckets[level][digit].Append(due, slot);
        _filled[level] |= 1ull << digit;
    }

    // Sorts the block just opened: spread by the sub-block part of the due time when the block
    // holds many entries, then an insertion sort puts the few that share a part in order.
    // (Blocks beyond 2^40, over 2000 years of clock ahead, are only sorted: their parts would
    // not fit in 64 bits.)
    void SortRun(DueOrder before)
    {
        const std::size_t n = _run.size();
        if (_subBits > 0 && n >= 64 && _open < (1ull << 40)) {
            const int parts = 1 << _subBits;
            const double partsPerUnit = _blocksPerUnit * parts;
            auto part = [&](const Entry& e) {
                return static_cast<std::size_t>(static_cast<std::int64_t>(e.due * partsPerUnit) & (parts - 1));
            };
            _counts.assign(parts + 1, 0);
            for (const Entry& e : _run)
                ++_counts[part(e) + 1];
            for (int i = 1; i <= parts; ++i)
                _counts[i] += _counts[i - 1];
            _spread.resize(n);
            for (const Entry& e : _run)
                _spread[_counts[part(e)]++] = e;
            _run.swap(_spread);
        }
        SortNearlySorted(_run.data(), _run.data() + n, before);
    }

    double _blocksPerUnit = 1;
    int _subBits = 0; // the sort of a block spreads it over 2^_subBits parts
    double _taken = -kNever; // every entry due by this has been taken out
    std::uint64_t _open = 0; // the open block
    std::vector<Entry> _run; // the open block's entries from when it opened, by due time
    std::size_t _runAt = 0; // the first of them not taken out
    std::vector<Entry> _added; // entries added to the open block since it opened
    std::uint64_t _filled[kLevels] = {};
    Bucket _buckets[kLevels][64];
    std::vector<Entry> _late;
    double _lateMin = kNever;
    std::vector<std::uint32_t> _counts; // scratch of the block sort
    std::vector<Entry> _spread;
};

// Everything Reset throws away. Time wheels open a block every 1/16 s and sort it in 1024
// parts (powers of two, so exact in binary); the frame wheel opens one every frame.
struct TimerState {
    Wheel game { 16.0, 10 }, real { 16.0, 10 }, frames { 1.0, 0 };
    SlotArray slots;
    std::vector<std::uint32_t> freeSlots;
    std::uint64_t seq = 0; // next rank to hand out
    int live = 0; // timers that can still fire
    int dead = 0; // ended timers whose slots are not freed yet
};

// Never freed at exit: a callback's captures destroyed then may still cancel timers.
TimerState* g_state = new TimerState;
std::vector<std::unique_ptr<TimerState>> g_retired; // reset while callbacks ran; freed when they return
std::uint64_t g_epoch = 0; // bumped by Reset, so a step fired from the old state stops
std::uint64_t g_nextId = 1; // timer ids are never reused, also across Reset
int g_callbackDepth = 0; // callbacks running now

TimerState& TheTimers() { return *g_state; }

Wheel& WheelFor(TimeKind k) { return k == TimeKind::Game ? TheTimers().game : TheTimers().real; }
double Now(TimeKind k) { return k == TimeKind::Game ? Time::GameTime() : Time::RealTime(); }

void End(Slot& s)
{
    if (s.ended) return;
    s.ended = true;
    --TheTimers().live;
    ++TheTimers().dead;
}

void FreeSlot(std::uint32_t index)
{
    TimerState& st = TheTimers();
    Slot& s = st.slots[index];
    assert(s.ended && "only an ended timer's slot is freed");
    if (s.running) {
        s.freeLater = true;
        return;
    }
    std::function<void()> dying = std::move(s.fn); // destroyed last: its captures may call back in here
    s = Slot {};
    --st.dead;
    st.freeSlots.push_back(index);
}

std::uint32_t NewSlot(std::function<void()> fn)
{
    TimerState& st = TheTimers();
    std::uint32_t index;
    if (!st.freeSlots.empty()) {
        index = st.freeSlots.back();
        st.freeSlots.pop_back();
    } else {
        index = st.slots.Add();
    }
    Slot& s = st.slots[index];
    s.fn = std::move(fn);
    s.id = g_nextId++;
    ++st.live;
    return index;
}

struct TimerHandle final : Cancelable {
    std::uint32_t slot = 0;
    std::uint64_t id = 0;
    TimerHandle(std::uint32_t s, std::uint64_t i)
        : slot(s)
        , id(i)
    {
    }
    Slot* Find() const
    {
        TimerState& st = TheTimers();
        return slot < st.slots.Size() && st.slots[slot].id == id ? &st.slots[slot] : nullptr;
    }
    void Cancel() override
    {
        if (Slot* s = Find()) End(*s);
    }
    bool IsActive() const override
    {
        Slot* s = Find();
        return s && !s->ended;
    }
};

Subscription HandleFor(std::uint32_t slot)
{
    return Subscription(std::make_shared<TimerHandle>(slot, TheTimers().slots[slot].id));
}

// Runs a slot's callback where it lies. While it runs its slot is not freed, and a Reset from
// inside it keeps the old state until the outermost callback returns.
void Invoke(Slot& s)
{
    const bool wasRunning = s.running;
    s.running = true;
    ++g_callbackDepth;
    try {
        if (s.fn) s.fn();
    } catch (const std::exception& e) {
        Log::Error(std::string("Timers: a timer callback failed: ") + e.what());
    } catch (...) {
        Log::Error("Timers: a timer callback failed with an unknown exception");
    }
    --g_callbackDepth;
    s.running = wasRunning;
    if (g_callbackDepth == 0 && !g_retired.empty()) {
        auto retired = std::move(g_retired); // dies here; its callbacks' captures may make timers
        g_retired.clear();
    }
}

// Fires every timer of 'wheel' due at 'now' that existed when the step began, in due then
// creation order. A repeating timer fires at most once per step; timers made or rescheduled
// during the step wait for the next one, so a callback cannot loop the step.
void Drain(Wheel& wheel, double now, bool frames)
{
    static std::vector<Entry> due; // kept between steps; shared by nested steps, each on its own range
    const double limit = now + kDueSlack;
    const std::size_t start = due.size();
    const DueOrder before { TheTimers().slots };
    wheel.TakeDue(limit, due, before);
    if (due.size() == start) return;
    SortNearlySorted(due.data() + start, due.data() + due.size(), before);
    const std::size_t end = due.size();

    const std::uint64_t epoch = g_epoch;
    SlotArray& slots = TheTimers().slots;
    for (std::size_t i = start; i < end && g_epoch == epoch; ++i) {
        const Entry e = due[i];
        if (i + 4 < end) __builtin_prefetch(&slots[due[i + 4].slot]); // slots are far apart: fetch ahead
        Slot& t = slots[e.slot];
        if (t.ended) {
            FreeSlot(e.slot);
            continue;
        }
        if (!t.repeating || (t.ticksLeft > 0 && --t.ticksLeft == 0)) End(t);
        Invoke(t);
        if (g_epoch != epoch) break; // reset from inside the callback: this wheel is gone
        if (t.freeLater || t.ended) {
            t.freeLater = false;
            FreeSlot(e.slot);
            continue;
        }
        double next = e.due + t.interval;
        if (next <= now) next = frames ? now + 1 : now + t.interval;
        t.seq = TheTimers().seq++;
        wheel.Insert(next, e.slot);
    }
    due.resize(start);
}

// Frees the slots of cancelled timers that are still far from due, once they outnumber the
// live ones, so making and cancelling long timers does not grow memory without bound.
void SweepEnded()
{
    TimerState& st = TheTimers();
    if (g_callbackDepth > 0 || st.dead <= 64 || st.dead <= st.live) return;
    std::vector<std::uint32_t> taken;
    auto dead = [&st](std::uint32_t slot) { return st.slots[slot].ended; };
    for (Wheel* w : { &st.game, &st.real, &st.frames })
        w->RemoveIf(dead, taken);
    const std::uint64_t epoch = g_epoch;
    for (std::uint32_t slot : taken) {
        if (g_epoch != epoch) return;
        FreeSlot(slot);
    }
}

void Schedule(Wheel& wheel, double due, std::uint32_t slot)
{
    TheTimers().slots[slot].seq = TheTimers().seq++;
    wheel.Insert(due, slot);
}

double Sanitize(float seconds) { return std::isfinite(seconds) && seconds > 0 ? seconds : 0.0; }

std::uint32_t StartEvery(float seconds, std::function<void()> fn, const EveryOptions& options)
{
    std::uint32_t slot = NewSlot(std::move(fn));
    Slot& t = TheTimers().slots[slot];
    t.repeating = true;
    t.interval = std::max(Sanitize(seconds), 1e-6);
    t.ticksLeft = std::max(0, options.ticks);
    Schedule(WheelFor(options.clock), Now(options.clock) + t.interval, slot);
    return slot;
}

// The first tick of a timer that starts at once; it counts as one of its ticks.
void FirstTick(std::uint32_t slot, std::uint64_t id)
{
    Slot& t = TheTimers().slots[slot];
    if (t.id != id || t.ended) return;
    if (t.ticksLeft > 0 && --t.ticksLeft == 0) End(t);
    const std::uint64_t epoch = g_epoch;
    Invoke(t);
    if (g_epoch == epoch && t.freeLater) {
        t.freeLater = false;
        FreeSlot(slot);
    }
}

} // namespace

Subscription Timers::After(float seconds, std::function<void()> fn, TimeKind clock)
{
    std::uint32_t slot = NewSlot(std::move(fn));
    Schedule(WheelFor(clock), Now(clock) + Sanitize(seconds), slot);
    return HandleFor(slot);
}

Subscription Timers::Every(float seconds, std::function<void()> fn, EveryOptions options)
{
    std::uint32_t slot = StartEvery(seconds, std::move(fn), options);
    const std::uint64_t id = TheTimers().slots[slot].id;
    Subscription handle = HandleFor(slot);
    if (options.firstAtOnce) FirstTick(slot, id);
    return handle;
}

Subscription Timers::AfterFrames(int frames, std::function<void()> fn)
{
    std::uint32_t slot = NewSlot(std::move(fn));
    Schedule(TheTimers().frames, static_cast<double>(Time::FrameCount() + std::max(frames, 0)), slot);
    return HandleFor(slot);
}

void Timers::After(SubscriptionBag& bag, float seconds, std::function<void()> fn, TimeKind clock)
{
    bag.Add(After(seconds, std::move(fn), clock));
}

void Timers::Every(SubscriptionBag& bag, float seconds, std::function<void()> fn, EveryOptions options)
{
    std::uint32_t slot = StartEvery(seconds, std::move(fn), options);
    const std::uint64_t id = TheTimers().slots[slot].id;
    bag.Add(HandleFor(slot));
    if (options.firstAtOnce) FirstTick(slot, id);
}

void Timers::AfterFrames(SubscriptionBag& bag, int frames, std::function<void()> fn)
{
    bag.Add(AfterFrames(frames, std::move(fn)));
}

void Timers::EveryFrames(SubscriptionBag& bag, int frames, std::function<void()> fn)
{
    std::uint32_t slot = NewSlot(std::move(fn));
    Slot& t = TheTimers().slots[slot];
    t.repeating = true;
    t.interval = std::max(frames, 1);
    Schedule(TheTimers().frames, static_cast<double>(Time::FrameCount()) + t.interval, slot);
    bag.Add(HandleFor(slot));
}

int Timers::LiveCount() { return TheTimers().live; }

double Timers::NextDue(TimeKind clock)
{
    const double due = WheelFor(clock).EarliestDue();
    return std::isfinite(due) ? std::max(due, Now(clock)) : due;
}

void Timers::Step()
{
    SweepEnded();
    Drain(TheTimers().game, Time::GameTime(), false);
    Drain(TheTimers().real, Time::RealTime(), false);
    Drain(TheTimers().frames, static_cast<double>(Time::FrameCount()), true);
}

void Timers::Reset()
{
    ++g_epoch;
    std::unique_ptr<TimerState> old(g_state);
    g_state = new TimerState;
    // A callback on the stack still runs in the old state; otherwise it goes now, after the
    // fresh state is in place, so captures that cancel timers as they die find nothing.
    if (g_callbackDepth > 0) g_retired.push_back(std::move(old));
}

} // namespace quill
