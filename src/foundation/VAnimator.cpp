// Sprite frame animator on engine timers, with the closing fade on the tween manager.
#include "foundation/VAnimator.h"

#include "platform/device/Random.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/time/Timers.h"
#include "platform/tween/Tweens.h"
#include "platform/ui/SpriteField.h"

using namespace quill;

// Shows the frames through a chain of one-shot timers: displaying a frame arms a timer, whose end
// moves to the next frame and displays that. The pending frame timer sits in `dis`, so clearing it
// breaks the chain. Enabling starts again from the first frame.
static const bool registeredVAnimator = [] {
    RegisterRecord<VAnimator::Frame>("Frame", [](auto& t) {
        t.Field("sprite", &VAnimator::Frame::sprite);
        t.Field("timeMin", &VAnimator::Frame::timeMin);
        t.Field("timeMax", &VAnimator::Frame::timeMax);
    });
    return RegisterComponent<VAnimator>("VAnimator", [](auto& t) {
        t.Field("isBadCutSize", &VAnimator::isBadCutSize);
        t.Field("loopCount", &VAnimator::loopCount);
        t.Field("image", &VAnimator::image);
        t.Field("frameList", &VAnimator::frameList);
    });
}();

void VAnimator::OnEnable()
{
    // A timer left from an earlier run would otherwise form a second chain advancing the same
    // counters.
    dis.Clear();
    if (!image) image = Handle<Image>(GetComponent<Image>());
    currentFrame = 0;
    currentLoopCount = 0;
    // Restores full opacity, which the closing fade takes down to 0.
    if (Image* img = image.Get()) img->SetColor({ 1, 1, 1, 1 });
    PlayAnima();
}

void VAnimator::PlayAnima()
{
    // With an empty list, at() throws here.
    const Frame& frame = frameList.at(static_cast<std::size_t>(currentFrame));
    if (Image* img = image.Get()) {
        img->SetSprite(frame.sprite);
        if (isBadCutSize) img->SetNativeSize();
    }
    const float seconds = Random::Range(frame.timeMin, frame.timeMax);
    Timers::After(dis, seconds, [this] { Advance(); });
}

// Leaves the picture and counters as they are.
void VAnimator::StopAnima() { dis.Clear(); }

void VAnimator::Advance()
{
    currentFrame += 1;
    if (currentFrame >= static_cast<int>(frameList.size())) {
        currentFrame = 0;
        currentLoopCount += 1;
        // A loopCount of 0 repeats forever. With 3 frames and loopCount 2, the sixth call ends the
        // run, and the last frame's sprite stays up for the fade.
        if (loopCount != 0 && currentLoopCount >= loopCount) {
            // The closing fade and switch-off outlive a disable: they belong to the component's
            // life, not to `dis`.
            if (Image* img = image.Get()) {
                Color clear = img->GetColor();
                clear.a = 0;
                Tweens::Colour(*img, clear, FADE_TIME);
            }
            Timers::After(LifeBag(), FADE_TIME, [this] { Object().SetActive(false); });
            return;
        }
    }
    PlayAnima();
}
