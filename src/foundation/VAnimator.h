// Plays a picture-by-picture animation on an image, each frame shown for a random time between
// its own minimum and maximum; after the last pass (unless it loops endlessly) the image fades
// out and its object is switched off.
#pragma once

#include "platform/reactive/Subscription.h"
#include "platform/scene/Component.h"
#include "platform/ui/Image.h"
#include "platform/ui/Sprite.h"

#include <memory>
#include <vector>

class VAnimator : public quill::Component {
public:
    struct Frame {
        std::shared_ptr<const quill::Sprite> sprite;
        float timeMin = 0.1f;
        float timeMax = 0.1f;
    };

    bool isBadCutSize = false; // resize the image to each picture's own size
    int loopCount = 0; // passes through the list; 0 is endless
    quill::Handle<quill::Image> image;
    std::vector<Frame> frameList;
    int currentFrame = 0;
    int currentLoopCount = 0;
    quill::SubscriptionBag dis; // the pending frame timer

    void PlayAnima(); // std::out_of_range when currentFrame lies outside frameList
    void StopAnima();

    static constexpr float FADE_TIME = 0.2f;

protected:
    void OnEnable() override;
    void OnDisable() override { dis.Clear(); }

private:
    void Advance();
};
