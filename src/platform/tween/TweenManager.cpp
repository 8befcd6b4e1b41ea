// The tween manager: tweens live in reusable slots (the per-step data apart from the rest), are
// stepped in start order and are removed when they end, are killed, or their object is destroyed.
#include "platform/tween/TweenManager.h"

#include "platform/device/Random.h"
#include "platform/tween/EaseCurves.h"

#include <algorithm>
#include <cassert>
#include <cmath>

namespace quill {

namespace {

// The value of a plain tween at fraction t, into its target's own values.
template <class Hot> inline void ApplyDirect(Hot& h, float t)
{
    const float e = detail::EasePinned(h.ease, t);
    // The fraction e may leave 0..1 with elastic and back curves: from 0 to 10, an e of 1.1 writes
    // 11.
    for (int i = 0; i < h.channels; ++i)
        h.direct[i] = h.from[i] + (h.to[i] - h.from[i]) * e;
}

// The same through the target's setter.
template <class Hot> inline void ApplyTarget(Hot& h, TweenTarget& target, float t)
{
    const float e = detail::EasePinned(h.ease, t);
    // Four values are enough because Add clamps the channel count to 1..4.
    float v[4];
    for (int i = 0; i < h.channels; ++i)
        v[i] = h.from[i] + (h.to[i] - h.from[i]) * e;
    target.Write(v);
}

// A shake: through its swings, each segment eased in and out, about its base.
template <class Hot, class Path> void ApplyShake(Hot& h, TweenTarget& target, const Path& path, float t)
{
    // The whole path is spread evenly over one pass. With points 0, 10, -7.5, 5, -2.5, 0 on one
    // axis there are 5 segments; t = 0.5 gives position 2.5, so i = 2 and f = 0.5, halfway between
    // -7.5 and 5, which is base - 1.25.
    const float e = detail::EasePinned(h.ease, t);
    const auto& points = path.points;
    const float segments = static_cast<float>(points.size() - 1);
    const float position = std::clamp(e, 0.0f, 1.0f) * segments;
    // Capped at the last segment, so that points[i + 1] exists even when position equals the
    // number of segments.
    const std::size_t i = std::min(static_cast<std::size_t>(position), points.size() - 2);
    const float f = detail::EasePinned(Ease::InOutSine, position - static_cast<float>(i));
    const Vec3 a = points[i], b = points[i + 1];
    const float v[3]
        = { path.base[0] + Lerp(a.x, b.x, f), path.base[1] + Lerp(a.y, b.y, f), path.base[2] + Lerp(a.z, b.z, f) };
    target.Write(v);
}

} // namespace

TweenManager& TweenManager::Main()
{
    static TweenManager manager;
    return manager;
}

// Common start of To and Shake: takes a slot, reads the target's current value as the start and
// returns the handle; the caller then fills in the end values. A tween added while Step runs waits
// in _pending and first moves in the next Step, so the list being walked does not grow.
Tween TweenManager::Add(std::unique_ptr<TweenTarget> target, float duration)
{
    assert(target && "a tween needs a target");
    const PausedKey key { target->Object(), target->Property() };
    // A new tween replaces paused ones on the same object and property, so that a later Play
    // cannot make two tweens fight over one value. The replaced ones stop where they are and run
    // no completion action. Targets without an object are not matched.
    if (key.first) {
        auto [first, last] = _pausedIndex.equal_range(key);
        // The slots are copied out first because MarkDead unpauses each tween, which erases its
        // entry from _pausedIndex and would invalidate the iterator.
        std::vector<std::uint32_t> stale;
        for (auto it = first; it != last; ++it)
            stale.push_back(it->second);
        for (auto slot : stale)
            MarkDead(slot);
    }

    std::uint32_t slot;
    if (!_free.empty()) {
        slot = _free.back();
        _free.pop_back();
    } else {
        slot = static_cast<std::uint32_t>(_hot.size());
        _hot.emplace_back();
        _cold.emplace_back();
    }
    // Taken only after the slot exists, since growing the storage may move its elements.
    Hot& h = _hot[slot];
    Cold& c = _cold[slot];
    h = Hot {};
    h.channels = static_cast<std::uint8_t>(std::clamp(target->Channels(), 1, 4));
    // Negative, NaN and infinite durations become 0, which Step handles as a tween that reaches
    // its end at once.
    h.duration = std::isfinite(duration) ? std::max(duration, 0.0f) : 0.0f;
    target->Read(h.from);
    h.direct = target->DirectValues();
    h.checkAlive = !target->AlwaysAlive();
    c.target = std::move(target);
    c.shake.reset();
    c.onComplete = nullptr;
    c.pausedKey = { nullptr, 0 };
    c.inUse = true;
    (_stepping ? _pending : _order).push_back(slot);
    // The count rises here and falls in MarkDead, so paused tweens are included and dead ones
    // still waiting for Compact are not.
    ++_active;
    return Tween(this, slot, c.generation);
}

Tween TweenManager::To(std::unique_ptr<TweenTarget> target, const float* to, float duration)
{
    Tween tween = Add(std::move(target), duration);
    Hot& h = _hot[tween._slot];
    // The array must hold at least as many values as the target has channels.
    for (int i = 0; i < h.channels; ++i)
        h.to[i] = to[i];
    return tween;
}

Tween TweenManager::To(std::unique_ptr<TweenTarget> target, float to, float duration)
{
    assert(target->Channels() == 1 && "a float tween needs a 1-channel target");
    return To(std::move(target), &to, duration);
}

Tween TweenManager::To(std::unique_ptr<TweenTarget> target, Vec2 to, float duration)
{
    assert(target->Channels() == 2 && "a Vec2 tween needs a 2-channel target");
    const float v[2] = { to.x, to.y };
    return To(std::move(target), v, duration);
}

Tween TweenManager::To(std::unique_ptr<TweenTarget> target, Vec3 to, float duration)
{
    assert(target->Channels() == 3 && "a Vec3 tween needs a 3-channel target");
    const float v[3] = { to.x, to.y, to.z };
    return To(std::move(target), v, duration);
}

Tween TweenManager::To(std::unique_ptr<TweenTarget> target, Color to, float duration)
{
    assert(target->Channels() == 4 && "a colour tween needs a 4-channel target");
    const float v[4] = { to.r, to.g, to.b, to.a };
    return To(std::move(target), v, duration);
}

Tween TweenManager::Shake(
    std::unique_ptr<TweenTarget> target, float duration, Vec3 strength, int vibrato, float randomness, bool fadeOut)
{
    assert(target->Channels() == 3 && "a rotation shake needs a 3-channel target");
    Tween tween = Add(std::move(target), duration);
    Hot& h = _hot[tween._slot];
    h.ease = Ease::Linear;
    h.shake = true;
    auto path = std::make_unique<ShakePath>();
    // Start and end are both the base, so the Write in Finish puts the object back exactly where
    // the shake found it.
    for (int i = 0; i < 3; ++i) {
        path->base[i] = h.from[i];
        h.to[i] = h.from[i];
    }
    // At least one swing, so the path has three or more points with the zero offsets at both ends,
    // and ApplyShake has segments to walk.
    const int swings = std::clamp(vibrato, 1, 1000);
    const float jitter = std::clamp(std::fabs(randomness), 0.0f, 180.0f) * 3.14159265f / 180.0f;
    path->points.push_back({});
    for (int k = 0; k < swings; ++k) {
        // Swings alternate in sign; each axis reaches its strength scaled by the cosine of a
        // random jitter angle, so randomness 0 gives full swings and 90 anything from 0 to full.
        const float sign = (k % 2 == 0) ? 1.0f : -1.0f;
        // With fadeOut and 4 swings the factors are 1, 0.75, 0.5 and 0.25; strength 10 and
        // randomness 0 then give the offsets 10, -7.5, 5 and -2.5.
        const float fade = fadeOut ? static_cast<float>(swings - k) / static_cast<float>(swings) : 1.0f;
        Vec3 offset;
        offset.x = sign * fade * strength.x * std::cos(Random::Range(-jitter, jitter));
        offset.y = sign * fade * strength.y * std::cos(Random::Range(-jitter, jitter));
        offset.z = sign * fade * strength.z * std::cos(Random::Range(-jitter, jitter));
        path->points.push_back(offset);
    }
    path->points.push_back({});
    // The random path is drawn once, so each loop of the shake repeats the same swings.
    _cold[tween._slot].shake = std::move(path);
    return tween;
}

bool TweenManager::Live(std::uint32_t slot, std::uint32_t generation) const
{
    // The generation tells apart tweens that used the same slot: Compact raises it when freeing
    // the slot, so a handle to the earlier tween no longer matches. The bounds check comes first
    // because the other tests index by slot.
    return slot < _hot.size() && _cold[slot].inUse && !_hot[slot].dead && _cold[slot].generation == generation;
}

void TweenManager::SetPaused(std::uint32_t slot, bool paused)
{
    Hot& h = _hot[slot];
    Cold& c = _cold[slot];
    // Pausing twice must not add a second index entry, since unpausing erases just one.
    if (h.paused == paused) return;
    h.paused = paused;
    if (paused) {
        // The key is remembered so that unpausing looks up the very entry made here without asking
        // the target again.
        c.pausedKey = { Target(slot).Object(), Target(slot).Property() };
        if (c.pausedKey.first) _pausedIndex.emplace(c.pausedKey, slot);
        return;
    }
    if (!c.pausedKey.first) return;
    auto [first, last] = _pausedIndex.equal_range(c.pausedKey);
    // Several paused tweens may share a key, so the entry is picked by slot.
    for (auto it = first; it != last; ++it)
        if (it->second == slot) {
            _pausedIndex.erase(it);
            break;
        }
    c.pausedKey = { nullptr, 0 };
}

// Ends a tween without touching its value or running its action. The slot stays occupied until
// Compact, because Step may still be walking over it; the guard makes a second call harmless to
// the active count.
void TweenManager::MarkDead(std::uint32_t slot)
{
    Hot& h = _hot[slot];
    if (h.dead || !_cold[slot].inUse) return;
    // Unpausing takes the slot out of _pausedIndex, where Add would otherwise still find it.
    SetPaused(slot, false);
    h.dead = true;
    _cold[slot].onComplete = nullptr;
    --_active;
    _dirty = true;
}

void TweenManager::Finish(std::uint32_t slot, bool runAction)
{
    Hot& h = _hot[slot];
    Target(slot).Write(h.to); // a shake's end value is its base
    h.loopsDone = h.loops < 0 ? h.loopsDone + 1 : h.loops;
    // Moved out before MarkDead, which clears the stored action. Running it last means the handle
    // already reads as ended inside the action.
    std::function<void()> action = std::move(_cold[slot].onComplete);
    MarkDead(slot);
    if (runAction && action) action(); // may start or kill tweens; nothing of this slot is used after this
}

void TweenManager::Step(float gameDelta, float realDelta)
{
    if (_stepping) return; // a completion action stepping the manager again would reorder everything
    _stepping = true;
    // Negative, NaN and infinite deltas count as 0, so time does not run backwards and elapsed
    // stays finite.
    const float game = std::isfinite(gameDelta) && gameDelta > 0.0f ? gameDelta : 0.0f;
    const float real = std::isfinite(realDelta) && realDelta > 0.0f ? realDelta : 0.0f;
    const std::size_t count = _order.size();
    for (std::size_t n = 0; n < count; ++n) {
        const std::uint32_t slot = _order[n];
        Hot& h = _hot[slot];
        if (h.dead) continue;
        // Tested before the pause check, so a paused tween also ends once its object is destroyed.
        if (h.checkAlive && !Target(slot).Alive()) {
            MarkDead(slot); // the object is gone: end silently
            continue;
        }
        if (h.paused) continue;
        h.elapsed += h.realTime ? real : game;
        // Zero duration is handled apart, as the pass loop below would not end and the fraction
        // would divide by zero. An endless tween rewrites its end value in each step until killed;
        // others finish now.
        if (h.duration <= 0.0f) {
            if (h.loops < 0) {
                Target(slot).Write(h.to);
                ++h.loopsDone;
            } else {
                Finish(slot, true);
            }
            continue;
        }
        bool finished = false;
        // One long step may cover several passes, and the remainder carries over. With duration 1
        // and elapsed 2.5, 3 loops leave loopsDone at 2 and elapsed at 0.5; with 2 loops the tween
        // finishes.
        while (h.elapsed >= h.duration) {
            if (h.loops < 0 || h.loopsDone + 1 < h.loops) {
                ++h.loopsDone;
                h.elapsed -= h.duration;
            } else {
                finished = true;
                break;
            }
        }
        if (finished)
            Finish(slot, true);
        else if (h.direct)
            ApplyDirect(h, h.elapsed / h.duration);
        else if (h.shake)
            ApplyShake(h, Target(slot), *_cold[slot].shake, h.elapsed / h.duration);
        else
            ApplyTarget(h, Target(slot), h.elapsed / h.duration);
    }
    _stepping = false;
    // Slots are freed only after the walk, since removing entries earlier would shift the indices
    // it uses.
    Compact();
}

void TweenManager::Compact()
{
    if (_dirty) {
        // remove_if keeps the survivors in start order and tests each slot exactly once, so
        // freeing it inside the predicate happens once.
        auto keep = std::remove_if(_order.begin(), _order.end(), [this](std::uint32_t slot) {
            if (!_hot[slot].dead) return false;
            Cold& c = _cold[slot];
            _hot[slot] = Hot {};
            c.target.reset();
            c.shake.reset();
            c.inUse = false;
            ++c.generation;
            _free.push_back(slot);
            return true;
        });
        _order.erase(keep, _order.end());
        _dirty = false;
    }
    if (!_pending.empty()) {
        _order.insert(_order.end(), _pending.begin(), _pending.end());
        _pending.clear();
        if (_dirty) Compact(); // some of the newcomers were killed before joining
    }
}

void TweenManager::KillAll(bool complete) { KillWhere(nullptr, complete); }

int TweenManager::KillTweensOf(const void* object, bool complete) { return KillWhere(object, complete); }

// Kills the tweens of one object, or every tween when object is none.
int TweenManager::KillWhere(const void* object, bool complete)
{
    // Walks a copy because completion actions run by Finish can start tweens, which appends to
    // these lists.
    std::vector<std::uint32_t> all = _order;
    all.insert(all.end(), _pending.begin(), _pending.end());
    int killed = 0;
    for (auto slot : all) {
        Hot& h = _hot[slot];
        // Tweens that an earlier completion action has already killed are skipped and not counted.
        if (h.dead || (object && Target(slot).Object() != object)) continue;
        ++killed;
        if (complete && Target(slot).Alive())
            Finish(slot, true);
        else
            MarkDead(slot);
    }
    // Inside a step the cleanup is left to the end of Step, which is still indexing _order.
    if (!_stepping) Compact();
    return killed;
}

int TweenManager::ActiveCount() const { return _active; }

} // namespace quill
