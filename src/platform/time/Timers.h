// Main-thread timers, each held in a SubscriptionBag (clearing the bag cancels them, also from
// inside one of their own callbacks). Game-time timers stand still at time scale 0; real-time
// ones do not. Timers fire in the engine's update phase, after the per-frame hooks, in the order
// they fall due (creation order for equal times).
//
//   Timers::After(bag, 2.0f, [] { ... });                      // once, 2 s of game time
//   Timers::Every(bag, 0.1f, [] { ... }, { .firstAtOnce = true, .ticks = 10 });
//   Timers::AfterFrames(bag, 2, [] { ... });                   // after 2 frame updates
#pragma once

#include "platform/reactive/Subscription.h"

#include <functional>

namespace quill {

enum class TimeKind { Game, Real };

struct EveryOptions {
    bool firstAtOnce = false; // first tick inside the call, else after one interval
    int ticks = 0; // 0: until cancelled
    TimeKind clock = TimeKind::Game;
};

class Timers {
public:
    static void After(SubscriptionBag& bag, float seconds, std::function<void()> fn, TimeKind clock = TimeKind::Game);
    static void Every(SubscriptionBag& bag, float seconds, std::function<void()> fn, EveryOptions options = {});
    static void AfterFrames(SubscriptionBag& bag, int frames, std::function<void()> fn);
    static void EveryFrames(SubscriptionBag& bag, int frames, std::function<void()> fn);

    static Subscription After(float seconds, std::function<void()> fn, TimeKind clock = TimeKind::Game);
    static Subscription Every(float seconds, std::function<void()> fn, EveryOptions options = {});
    static Subscription AfterFrames(int frames, std::function<void()> fn);

    static int LiveCount();
    // When the next timer on this clock falls due (not before the clock's reading); infinity
    // for none. A cancelled timer may still count until its time comes. For a host that sleeps
    // between frames: it wakes in time for the next one.
    static double NextDue(TimeKind clock);
    // Engine side: fire what fell due at the clock's current reading.
    static void Step();
    static void Reset();
};

} // namespace quill
