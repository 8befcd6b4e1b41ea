// Runs tweens: each moves one property of one object from the value it has when the tween starts
// to a target value over a duration with an ease. The engine steps Main() in game time (real time
// for tweens that ask for it) after timers, once per frame.
#pragma once

#include "platform/math/Vec.h"
#include "platform/tween/Ease.h"
#include "platform/tween/Tween.h"
#include "platform/tween/TweenTarget.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace quill {

class TweenManager {
public:
    static TweenManager& Main(); // the engine's manager

    TweenManager() = default;
    TweenManager(const TweenManager&) = delete;
    TweenManager& operator=(const TweenManager&) = delete;

    // Tweens target from its current value to `to` (target->Channels() floats). Paused tweens of
    // the same property of the same object are dropped: nothing could resume them without the two
    // fighting over the value, and they would pile up.
    Tween To(std::unique_ptr<TweenTarget> target, const float* to, float duration);
    Tween To(std::unique_ptr<TweenTarget> target, float to, float duration);
    Tween To(std::unique_ptr<TweenTarget> target, Vec2 to, float duration);
    Tween To(std::unique_ptr<TweenTarget> target, Vec3 to, float duration);
    Tween To(std::unique_ptr<TweenTarget> target, Color to, float duration);

    // Shakes a 3-channel rotation (Euler degrees) about the value it has now: `vibrato` swings
    // over the duration, each within `strength` per axis, its direction jittered by up to
    // `randomness` degrees; with fadeOut the swings shrink towards the end. Ends where it began.
    Tween Shake(std::unique_ptr<TweenTarget> target, float duration, Vec3 strength, int vibrato = 10,
        float randomness = 90.0f, bool fadeOut = true);

    void Step(float gameDelta, float realDelta); // advances every playing tween
    void Step(float delta) { Step(delta, delta); }

    void KillAll(bool complete = false);
    int KillTweensOf(const void* object, bool complete = false); // returns how many
    int ActiveCount() const; // playing or paused

private:
    int KillWhere(const void* object, bool complete); // none: every tween
    friend class Tween;

    struct ShakePath {
        std::vector<Vec3> points; // offsets from base: zero, the swings, zero
        float base[3] = {};
    };

    // What Step touches for every tween, one cache line each; the rest lives in Cold.
    struct alignas(64) Hot {
        float* direct = nullptr; // the target's plain values, when it offers them
        float elapsed = 0.0f;
        float duration = 0.0f;
        float from[4] = {};
        float to[4] = {};
        int loops = 1;
        int loopsDone = 0;
        std::uint8_t channels = 1;
        Ease ease = DefaultEase;
        bool dead = false;
        bool paused = false;
        bool realTime = false;
        bool shake = false;
        bool checkAlive = true;
    };
    struct Cold {
        std::unique_ptr<TweenTarget> target;
        std::unique_ptr<ShakePath> shake;
        std::function<void()> onComplete;
        std::pair<const void*, int> pausedKey { nullptr, 0 }; // where it sits in _pausedIndex
        std::uint32_t generation = 1;
        bool inUse = false;
    };

    using PausedKey = std::pair<const void*, int>;

    Tween Add(std::unique_ptr<TweenTarget> target, float duration);
    TweenTarget& Target(std::uint32_t slot) const { return *_cold[slot].target; }
    bool Live(std::uint32_t slot, std::uint32_t generation) const;
    void MarkDead(std::uint32_t slot);
    void SetPaused(std::uint32_t slot, bool paused);
    void Finish(std::uint32_t slot, bool runAction); // end value, dead, then the action
    void Compact();

    std::vector<Hot> _hot;
    std::vector<Cold> _cold;
    std::vector<std::uint32_t> _free;
    std::vector<std::uint32_t> _order; // live slots in start order: later tweens write last
    std::vector<std::uint32_t> _pending; // started during a step; join after it
    std::multimap<PausedKey, std::uint32_t> _pausedIndex;
    int _active = 0;
    bool _stepping = false;
    bool _dirty = false;
};

} // namespace quill
