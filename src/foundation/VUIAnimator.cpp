// UI state animator: tweens of anchored position, local scale and image colour into a state.
#include "foundation/VUIAnimator.h"

#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/Engine.h"
#include "platform/tween/Tweens.h"

using namespace quill;

// Turns a state number into movement: while the component is enabled, a value reported by its
// state runs Animation, which tweens position, scale and colour towards the matching stateList
// entry and, once the position tween completes, may switch the object off. SetState and SetDefault
// reach elements by nameAnimator, including ones that are switched off; the first works through
// the state value, the second writes entry 0 directly before setting it.
static const bool registeredVUIAnimator = [] {
    RegisterRecord<VUIAnimator::State>("State", [](auto& t) {
        t.Field("time", &VUIAnimator::State::time);
        t.Field("pos", &VUIAnimator::State::pos);
        t.Field("scale", &VUIAnimator::State::scale);
        t.Field("color", &VUIAnimator::State::color);
        t.Field("ease", &VUIAnimator::State::ease);
        t.Field("active", &VUIAnimator::State::active);
    });
    return RegisterComponent<VUIAnimator>("VUIAnimator", [](auto& t) {
        t.Field("nameAnimator", &VUIAnimator::nameAnimator);
        t.Field("stateList", &VUIAnimator::stateList);
    });
}();

namespace {
constexpr float MarkerEpsilon = 1e-10f; // squared distance
}

bool VUIAnimator::IsPosMarker(Vec2 v)
{
    // (-1, -0.99) gives a squared distance of about 0.0001, far above the limit, so it is a real
    // target.
    const float dx = v.x + 1, dy = v.y + 1;
    return dx * dx + dy * dy < MarkerEpsilon;
}

bool VUIAnimator::IsScaleMarker(Vec3 v)
{
    const float dx = v.x + 1, dy = v.y + 1, dz = v.z + 1;
    return dx * dx + dy * dy + dz * dz < MarkerEpsilon;
}

// Opaque black (0, 0, 0, 1) sums to 1 and is a real target; only a colour with all four channels
// near zero counts as the marker.
bool VUIAnimator::IsColorMarker(Color c) { return c.r * c.r + c.g * c.g + c.b * c.b + c.a * c.a < MarkerEpsilon; }

void VUIAnimator::TakeImage()
{
    if (image) return;
    image = Handle<Image>(GetComponent<Image>());
    rectTrans = image ? Handle<RectTransform>(image->Transform()) : Handle<RectTransform>();
}

void VUIAnimator::Init()
{
    if (!_firstEnableDone) {
        _firstEnableDone = true;
        TakeImage();
        if (!image || !rectTrans)
            throw std::invalid_argument("VUIAnimator on '" + Object().Path() + "' has no image to animate");
        // Subscribers hear the state at once. A state already given before the first enable
        // (SetState on an element whose screen was still off) is kept rather than reset to 0.
        state.SetForced(state.Value());
    }
    // Renewed on each enable because OnDisable empties the bag; the handle lets a late call find
    // the component gone.
    Handle<VUIAnimator> self(this);
    state
        .Subscribe([self](const int& x) {
            if (VUIAnimator* a = self.Get()) a->Animation(x);
        })
        .AddTo(_enabledBag);
}

void VUIAnimator::Animation(int x)
{
    // Reads the current state, not x. A negative state becomes a huge index in the cast, so at()
    // throws for it as well, before a tween is touched.
    if (stateList.at(static_cast<std::size_t>(state.Value())).active) Object().SetActive(true);
    for (Tween* t : { &posTween, &scaleTween, &colorTween })
        if (t->IsPlaying()) t->Pause();

    const bool known = x >= 0 && x < static_cast<int>(stateList.size());
    const float duration = known ? stateList[x].time : TIME_DEFAULT;
    const Ease ease = known ? stateList[x].ease : DefaultEase;
    RectTransform* rt = rectTrans.Get();
    Image* img = image.Get();
    if (known && rt && img) {
        const State& s = stateList[x];
        if (!IsPosMarker(s.pos)) posTween = Tweens::AnchoredPosition(*rt, s.pos, duration).SetEase(ease);
        if (!IsScaleMarker(s.scale)) scaleTween = Tweens::Scale(rt->Object(), s.scale, duration).SetEase(ease);
        if (!IsColorMarker(s.color)) colorTween = Tweens::Colour(*img, s.color, duration).SetEase(ease);
    }
    Handle<VUIAnimator> self(this);
    posTween.OnComplete([self] {
        VUIAnimator* a = self.Get();
        if (!a) return;
        // Looks the state up again at completion, so a change made during the move decides whether
        // the object hides, not the x that started it.
        const int now = a->state.Value();
        if (now >= 0 && now < static_cast<int>(a->stateList.size()) && !a->stateList[now].active)
            a->Object().SetActive(false);
    });
}

void VUIAnimator::SetState(const std::string& nameAnimator, int stateAnimator)
{
    for (VUIAnimator* a : Engine::Current().FindObjectsOfType<VUIAnimator>(true)) {
        if (a->nameAnimator != nameAnimator) continue;
        Handle<VUIAnimator> h(a);
        // Switched on before the value is set, so that OnEnable can subscribe first. Enabling runs
        // other code, hence the second look through the handle.
        a->Object().SetActive(true);
        if (VUIAnimator* still = h.Get()) still->state.Set(stateAnimator);
    }
}

void VUIAnimator::SetDefault(const std::string& nameAnim)
{
    for (VUIAnimator* a : Engine::Current().FindObjectsOfType<VUIAnimator>(true)) {
        if (a->nameAnimator != nameAnim || a->stateList.empty()) continue;
        // An element never enabled yet has not taken its image; take it now rather than skip it.
        a->TakeImage();
        const State& first = a->stateList[0];
        if (RectTransform* rt = a->rectTrans.Get()) {
            rt->SetAnchoredPosition(first.pos);
            rt->SetLocalScale(first.scale);
        }
        if (Image* img = a->image.Get()) img->SetColor(first.color);
        // A switched-off element has no subscription, so this only stores the number; the writes
        // above have already placed it.
        a->state.Set(0);
    }
}
