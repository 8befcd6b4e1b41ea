// Jumping decoration on a routine and the tween manager.
#include "foundation/ItemJump.h"

#include "platform/device/Random.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/tween/Tweens.h"
#include "platform/ui/RectTransform.h"

using namespace quill;

// Plays a hop as a routine that repeats until the component is switched off. Each pass draws one
// random jump and runs it in two halves, starting a move and a shake together and then waiting for
// the half to pass. Enabling first puts the image back at its resting place, unrotated.
static const bool registeredItemJump = RegisterComponent<ItemJump>("ItemJump", [](auto& t) {
    t.Field("minTimeJump", &ItemJump::minTimeJump);
    t.Field("maxTimeJump", &ItemJump::maxTimeJump);
    t.Field("minDistanceJump", &ItemJump::minDistanceJump);
    t.Field("maxDistanceJump", &ItemJump::maxDistanceJump);
    t.Field("offset", &ItemJump::offset);
});

void ItemJump::OnEnable()
{
    // The resting place is read on the first enable only; read again later, it could be a point in
    // the middle of a jump.
    if (!_started) {
        _started = true;
        image = Handle<Image>(GetComponent<Image>());
        if (!image || !image->Transform())
            throw std::invalid_argument("ItemJump on '" + Object().Path() + "' has no image");
        startPos = image->Transform()->AnchoredPosition();
    }
    Image* img = image.Get();
    RectTransform* rt = img ? img->Transform() : nullptr;
    if (!rt) return;
    rt->SetAnchoredPosition(startPos);
    rt->SetLocalRotation({ 0, 0, 0 });
    isOn = true;
    StartRoutine(JumpLoop());
}

void ItemJump::OnDisable()
{
    isOn = false;
    StopAllRoutines();
}

Routine ItemJump::JumpLoop()
{
    while (isOn) {
        Image* img = image.Get();
        RectTransform* rt = img ? img->Transform() : nullptr;
        if (!rt) co_return;
        // One draw sets duration, height and shift together, so higher jumps also last longer and
        // go further. With the default fields, v = 0.5 gives 0.75 s, height 200 and shift 15.
        const float v = Random::Value();
        const float T = Lerp(minTimeJump, maxTimeJump, v);
        float side = Lerp(0, offset, v);
        if (!(Random::Value() > 0.5f)) side = -side;
        const float h = Lerp(minDistanceJump, maxDistanceJump, v);
        const float half = T * 0.5f;

        Tweens::AnchoredPosition(*rt, startPos + Vec2 { side, h }, half).SetEase(Ease::OutCirc);
        // A shake still finishing its last frame would hand the next one a tilted start.
        _shake.Kill(true);
        _shake = Tweens::ShakeRotation(rt->Object(), half, { 30, 30, 45 }, 1, 90, false);
        co_await WaitSeconds(half);

        // Looked up again because the image may have gone during the wait.
        img = image.Get();
        rt = img ? img->Transform() : nullptr;
        if (!rt) co_return;
        // Lands two shifts from startPos, not from the last landing, so repeated jumps do not
        // drift away.
        Tweens::AnchoredPosition(*rt, startPos + Vec2 { 2 * side, 0 }, half).SetEase(Ease::InCirc);
        _shake.Kill(true);
        _shake = Tweens::ShakeRotation(rt->Object(), half, { 20, 20, 45 }, 1, 90, false);
        co_await WaitSeconds(T - half);
    }
}
