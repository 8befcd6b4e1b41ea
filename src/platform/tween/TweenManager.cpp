// The tween manager: tweens live in reusable slots, are stepped in start order and are removed
// when they end, are killed, or their object is destroyed.
#include "platform/tween/TweenManager.h"

#include "platform/device/Random.h"

#include <algorithm>
#include <cassert>
#include <cmath>

namespace quill {

TweenManager& TweenManager::Main()
{
    static TweenManager manager;
    return manager;
}

Tween TweenManager::Add(std::unique_ptr<TweenTarget> target, float duration)
{
    assert(target && "a tween needs a target");
    const PausedKey key { target->Object(), target->Property() };
    if (key.first) {
        auto [first, last] = _pausedIndex.equal_range(key);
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
        slot = static_cast<std::uint32_t>(_slots.size());
        _slots.emplace_back();
    }
    Record& r = _slots[slot];
    const std::uint32_t generation = r.generation;
    r = Record {};
    r.generation = generation;
    r.inUse = true;
    r.channels = std::clamp(target->Channels(), 1, 4);
    r.duration = std::isfinite(duration) ? std::max(duration, 0.0f) : 0.0f;
    target->Read(r.from);
    r.target = std::move(target);
    (_stepping ? _pending : _order).push_back(slot);
    ++_active;
    return Tween(this, slot, generation);
}

Tween TweenManager::To(std::unique_ptr<TweenTarget> target, const float* to, float duration)
{
    Tween tween = Add(std::move(target), duration);
    Record& r = _slots[tween._slot];
    for (int i = 0; i < r.channels; ++i)
        r.to[i] = to[i];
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

Tween TweenManager::Shake(std::unique_ptr<TweenTarget> target, float duration, Vec3 strength,
    int vibrato, float randomness, bool fadeOut)
{
    assert(target->Channels() == 3 && "a rotation shake needs a 3-channel target");
    Tween tween = Add(std::move(target), duration);
    Record& r = _slots[tween._slot];
    r.ease = Ease::Linear;
    auto path = std::make_unique<ShakePath>();
    for (int i = 0; i < 3; ++i) {
        path->base[i] = r.from[i];
        r.to[i] = r.from[i];
    }
    const int swings = std::clamp(vibrato, 1, 1000);
    const float jitter = std::clamp(std::fabs(randomness), 0.0f, 180.0f) * 3.14159265f / 180.0f;
    path->points.push_back({});
    for (int k = 0; k < swings; ++k) {
        // Swings alternate in sign; each axis reaches its strength scaled by the cosine of a
        // random jitter angle, so randomness 0 gives full swings and 90 anything from 0 to full.
        const float sign = (k % 2 == 0) ? 1.0f : -1.0f;
        const float fade = fadeOut ? static_cast<float>(swings - k) / static_cast<float>(swings) : 1.0f;
        Vec3 offset;
        offset.x = sign * fade * strength.x * std::cos(Random::Range(-jitter, jitter));
        offset.y = sign * fade * strength.y * std::cos(Random::Range(-jitter, jitter));
        offset.z = sign * fade * strength.z * std::cos(Random::Range(-jitter, jitter));
        path->points.push_back(offset);
    }
    path->points.push_back({});
    r.shake = std::move(path);
    return tween;
}

TweenManager::Record* TweenManager::Find(std::uint32_t slot, std::uint32_t generation)
{
    if (slot >= _slots.size())
        return nullptr;
    Record& r = _slots[slot];
    return (r.inUse && !r.dead && r.generation == generation) ? &r : nullptr;
}

const TweenManager::Record* TweenManager::Find(std::uint32_t slot, std::uint32_t generation) const
{
    return const_cast<TweenManager*>(this)->Find(slot, generation);
}

void TweenManager::Apply(Record& r, float t)
{
    const float e = EaseValue(r.ease, t);
    float v[4];
    if (r.shake) {
        const auto& points = r.shake->points;
        const float segments = static_cast<float>(points.size() - 1);
        const float position = std::clamp(e, 0.0f, 1.0f) * segments;
        const std::size_t i = std::min(static_cast<std::size_t>(position), points.size() - 2);
        const float f = EaseValue(Ease::InOutSine, position - static_cast<float>(i));
        const Vec3 a = points[i], b = points[i + 1];
        v[0] = r.shake->base[0] + Lerp(a.x, b.x, f);
        v[1] = r.shake->base[1] + Lerp(a.y, b.y, f);
        v[2] = r.shake->base[2] + Lerp(a.z, b.z, f);
    } else {
        for (int i = 0; i < r.channels; ++i)
            v[i] = r.from[i] + (r.to[i] - r.from[i]) * e;
    }
    r.target->Write(v);
}

void TweenManager::WriteEnd(Record& r)
{
    r.target->Write(r.to); // a shake's end value is its base
}

void TweenManager::SetPaused(std::uint32_t slot, bool paused)
{
    Record& r = _slots[slot];
    if (r.paused == paused)
        return;
    r.paused = paused;
    if (paused) {
        r.pausedKey = { r.target->Object(), r.target->Property() };
        if (r.pausedKey.first)
            _pausedIndex.emplace(r.pausedKey, slot);
        return;
    }
    if (!r.pausedKey.first)
        return;
    auto [first, last] = _pausedIndex.equal_range(r.pausedKey);
    for (auto it = first; it != last; ++it)
        if (it->second == slot) {
            _pausedIndex.erase(it);
            break;
        }
    r.pausedKey = { nullptr, 0 };
}

void TweenManager::MarkDead(std::uint32_t slot)
{
    Record& r = _slots[slot];
    if (r.dead || !r.inUse)
        return;
    SetPaused(slot, false);
    r.dead = true;
    r.onComplete = nullptr;
    --_active;
    _dirty = true;
}

void TweenManager::Finish(std::uint32_t slot, bool runAction)
{
    Record& r = _slots[slot];
    WriteEnd(r);
    r.loopsDone = r.loops < 0 ? r.loopsDone + 1 : r.loops;
    std::function<void()> action = std::move(r.onComplete);
    MarkDead(slot);
    if (runAction && action)
        action(); // may start or kill tweens; r is not used after this
}

void TweenManager::Step(float gameDelta, float realDelta)
{
    if (_stepping)
        return; // a completion action stepping the manager again would reorder everything
    _stepping = true;
    const std::size_t count = _order.size();
    for (std::size_t n = 0; n < count; ++n) {
        const std::uint32_t slot = _order[n];
        Record& r = _slots[slot];
        if (r.dead)
            continue;
        if (!r.target->Alive()) {
            MarkDead(slot); // the object is gone: end silently
            continue;
        }
        if (r.paused)
            continue;
        const float dt = r.realTime ? realDelta : gameDelta;
        if (std::isfinite(dt) && dt > 0.0f)
            r.elapsed += dt;
        if (r.duration <= 0.0f) {
            if (r.loops < 0) {
                WriteEnd(r);
                ++r.loopsDone;
            } else {
                Finish(slot, true);
            }
            continue;
        }
        bool finished = false;
        while (r.elapsed >= r.duration) {
            if (r.loops < 0 || r.loopsDone + 1 < r.loops) {
                ++r.loopsDone;
                r.elapsed -= r.duration;
            } else {
                finished = true;
                break;
            }
        }
        if (finished)
            Finish(slot, true);
        else
            Apply(r, r.elapsed / r.duration);
    }
    _stepping = false;
    Compact();
}

void TweenManager::Compact()
{
    if (_dirty) {
        auto keep = std::remove_if(_order.begin(), _order.end(), [this](std::uint32_t slot) {
            Record& r = _slots[slot];
            if (!r.dead)
                return false;
            r.target.reset();
            r.shake.reset();
            r.inUse = false;
            r.dead = false;
            ++r.generation;
            _free.push_back(slot);
            return true;
        });
        _order.erase(keep, _order.end());
        _dirty = false;
    }
    if (!_pending.empty()) {
        _order.insert(_order.end(), _pending.begin(), _pending.end());
        _pending.clear();
        if (_dirty)
            Compact(); // some of the newcomers were killed before joining
    }
}

void TweenManager::KillAll(bool complete)
{
    std::vector<std::uint32_t> all = _order;
    all.insert(all.end(), _pending.begin(), _pending.end());
    for (auto slot : all) {
        if (_slots[slot].dead)
            continue;
        if (complete && _slots[slot].target->Alive())
            Finish(slot, true);
        else
            MarkDead(slot);
    }
    if (!_stepping)
        Compact();
}

int TweenManager::KillTweensOf(const void* object, bool complete)
{
    std::vector<std::uint32_t> all = _order;
    all.insert(all.end(), _pending.begin(), _pending.end());
    int killed = 0;
    for (auto slot : all) {
        Record& r = _slots[slot];
        if (r.dead || r.target->Object() != object)
            continue;
        ++killed;
        if (complete && r.target->Alive())
            Finish(slot, true);
        else
            MarkDead(slot);
    }
    if (!_stepping)
        Compact();
    return killed;
}

int TweenManager::ActiveCount() const
{
    return _active;
}

} // namespace quill
