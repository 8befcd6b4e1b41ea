// Widget tween targets over weak handles, so a destroyed target reads as gone.
#include "platform/tween/Tweens.h"

#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/Engine.h"
#include "platform/scene/SceneObject.h"
#include "platform/time/Time.h"
#include "platform/ui/FadeGroup.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/UiSystem.h"

#include <memory>

namespace quill {

// Wraps a widget property in a target made of a weak handle and two plain functions, then hands it
// to the one shared tween manager. The property factories reach that manager through Manager(),
// which first hooks its step into the current engine's tween phase. A token owned by that hook
// tells whether it still exists, so repeated calls install nothing twice. KillTweensOf goes
// straight to the manager and installs nothing.
static const bool easesRegistered = [] {
    std::vector<std::pair<std::string, Ease>> names;
    // Counts through the values from 0 to EaseCount - 1, so the eases must stay contiguous and
    // EaseName must know each one.
    for (int i = 0; i < EaseCount; ++i)
        names.emplace_back(std::string(EaseName(static_cast<Ease>(i))), static_cast<Ease>(i));
    return RegisterEnum<Ease>(std::move(names));
}();

namespace {

// Reader and Writer are bare function pointers, so the lambdas passed in can't capture anything. N
// must match the number of floats they touch. DirectValues keeps its null default, so values go
// through the widget's setter.
template <class T, int N> class HandleTarget final : public TweenTarget {
public:
    using Reader = void (*)(const T&, float*);
    using Writer = void (*)(T&, const float*);

    HandleTarget(T& target, TweenProperty property, Reader read, Writer write)
        : _handle(&target)
        , _object(&target)
        , _property(property)
        , _read(read)
        , _write(write)
    {
    }

    int Channels() const override { return N; }
    bool Alive() const override
    {
        T* t = _handle.Get();
        // An object counts as gone as soon as its destruction has begun, even while the handle
        // still resolves.
        return t && !t->IsDestroying();
    }
    void Read(float* out) const override
    {
        // With the object gone, out is left as it was; a caller can't rely on it being filled.
        if (T* t = _handle.Get()) _read(*t, out);
    }
    void Write(const float* values) override
    {
        if (T* t = _handle.Get()) _write(*t, values);
    }
    const void* Object() const override { return _object; }
    int Property() const override { return static_cast<int>(_property); }

private:
    Handle<T> _handle;
    // Kept beside the handle so that the identity stays the same after the object is gone; it is
    // only compared as an address, not followed.
    const void* _object;
    TweenProperty _property;
    Reader _read;
    Writer _write;
};

// N can't be deduced from the arguments, so callers spell out both T and N; that also fixes the
// pointer types the lambdas convert to.
template <class T, int N>
std::unique_ptr<TweenTarget> Make(T& target, TweenProperty property, typename HandleTarget<T, N>::Reader read,
    typename HandleTarget<T, N>::Writer write)
{
    return std::make_unique<HandleTarget<T, N>>(target, property, read, write);
}

} // namespace

namespace {

// The engine's address alone would not do, because a later engine may be created at the same
// address. The expired token tells the two apart.
struct Stepping {
    const Engine* engine = nullptr;
    std::weak_ptr<int> alive; // expires with the engine's callbacks
};

Stepping& Installed()
{
    static Stepping stepping;
    return stepping;
}

} // namespace

void Tweens::Install(Engine& engine)
{
    if (IsInstalled(engine)) return;
    // Once Install returns, the callback's copy is the only strong reference left, so the token
    // lives exactly as long as the callback.
    auto token = std::make_shared<int>(0);
    Installed() = { &engine, token };
    TweenManager::Main().KillAll(); // tweens of an earlier engine's objects
    // The lambda captures the token without reading it: holding it is what keeps IsInstalled true.
    engine.AddPhaseCallback(
        FramePhase::Tweens, [token] { TweenManager::Main().Step(Time::DeltaTime(), Time::RealDeltaTime()); });
}

bool Tweens::IsInstalled(const Engine& engine)
{
    const Stepping& s = Installed();
    return s.engine == &engine && !s.alive.expired();
}

TweenManager& Tweens::Manager()
{
    // Installing has to come before the caller adds its tween, since a first Install kills
    // everything in the manager. With no current engine the manager is returned as it is, and a
    // tween added then is dropped by the next Install that takes effect.
    if (Engine* engine = Engine::TryCurrent()) {
        Install(*engine);
        UiSystem::Install(*engine); // the layout after the tweens picks up what they wrote
    }
    return TweenManager::Main();
}

int Tweens::KillTweensOf(const void* target, bool complete)
{
    // The address must be the one the factory was given: the component for Alpha or Fill, the
    // SceneObject for Scale or Rotation. Passing a SceneObject therefore doesn't name the tweens
    // of its components.
    return TweenManager::Main().KillTweensOf(target, complete);
}

Tween Tweens::Alpha(FadeGroup& group, float to, float duration)
{
    return Manager().To(Make<FadeGroup, 1>(
                            group, TweenProperty::Alpha, [](const FadeGroup& g, float* v) { v[0] = g.Alpha(); },
                            [](FadeGroup& g, const float* v) { g.SetAlpha(v[0]); }),
        to, duration);
}

Tween Tweens::AnchoredPosition(RectTransform& rect, Vec2 to, float duration)
{
    return Manager().To(
        Make<RectTransform, 2>(
            rect, TweenProperty::AnchoredPosition,
            [](const RectTransform& r, float* v) { v[0] = r.AnchoredPosition().x, v[1] = r.AnchoredPosition().y; },
            [](RectTransform& r, const float* v) {
                r.SetAnchoredPosition({ v[0], v[1] });
            }),
        to, duration);
}

Tween Tweens::Scale(SceneObject& object, Vec3 to, float duration)
{
    return Manager().To(Make<SceneObject, 3>(
                            object, TweenProperty::LocalScale,
                            [](const SceneObject& o, float* v) {
                                const Vec3 s = o.LocalScale();
                                v[0] = s.x, v[1] = s.y, v[2] = s.z;
                            },
                            [](SceneObject& o, const float* v) {
                                o.SetLocalScale({ v[0], v[1], v[2] });
                            }),
        to, duration);
}

Tween Tweens::Rotation(SceneObject& object, Vec3 to, float duration)
{
    // The angles go over as three independent floats and nothing here wraps them: from 350 to 10
    // is a change of -340, not +20.
    return Manager().To(Make<SceneObject, 3>(
                            object, TweenProperty::LocalRotation,
                            [](const SceneObject& o, float* v) {
                                const Vec3 r = o.LocalRotation();
                                v[0] = r.x, v[1] = r.y, v[2] = r.z;
                            },
                            [](SceneObject& o, const float* v) {
                                o.SetLocalRotation({ v[0], v[1], v[2] });
                            }),
        to, duration);
}

Tween Tweens::Colour(Graphic& graphic, Color to, float duration)
{
    // Alpha is the fourth channel, so a change of hue alone needs the current alpha in `to`.
    return Manager().To(Make<Graphic, 4>(
                            graphic, TweenProperty::Color,
                            [](const Graphic& g, float* v) {
                                const Color c = g.GetColor();
                                v[0] = c.r, v[1] = c.g, v[2] = c.b, v[3] = c.a;
                            },
                            [](Graphic& g, const float* v) {
                                g.SetColor({ v[0], v[1], v[2], v[3] });
                            }),
        to, duration);
}

Tween Tweens::Fill(Image& image, float to, float duration)
{
    return Manager().To(Make<Image, 1>(
                            image, TweenProperty::FillAmount, [](const Image& i, float* v) { v[0] = i.FillAmount(); },
                            [](Image& i, const float* v) { i.SetFillAmount(v[0]); }),
        to, duration);
}

Tween Tweens::ShakeRotation(
    SceneObject& object, float duration, Vec3 strength, int vibrato, float randomness, bool fadeOut)
{
    // Uses the same object and property key as Rotation, so the manager sees a shake and a
    // rotation tween as driving one value.
    return Manager().Shake(Make<SceneObject, 3>(
                               object, TweenProperty::LocalRotation,
                               [](const SceneObject& o, float* v) {
                                   const Vec3 r = o.LocalRotation();
                                   v[0] = r.x, v[1] = r.y, v[2] = r.z;
                               },
                               [](SceneObject& o, const float* v) {
                                   o.SetLocalRotation({ v[0], v[1], v[2] });
                               }),
        duration, strength, vibrato, randomness, fadeOut);
}

} // namespace quill
