// Makes an image hop about its resting place in endless random little jumps with a wobble:
// up with a circular ease-out, down with a circular ease-in, a rotation shake on each half.
#pragma once

#include "platform/math/Vec.h"
#include "platform/scene/Component.h"
#include "platform/scene/Routine.h"
#include "platform/tween/Tween.h"
#include "platform/ui/Image.h"

class ItemJump : public quill::Component {
public:
    float minTimeJump = 0.5f;
    float maxTimeJump = 1.0f;
    float minDistanceJump = 100.0f;
    float maxDistanceJump = 300.0f;
    float offset = 30.0f; // largest sideways shift at the top of a jump
    quill::Handle<quill::Image> image;
    quill::Vec2 startPos {};
    bool isOn = false;

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    quill::Routine JumpLoop();
    bool _started = false;
    quill::Tween _shake; // the running wobble, finished before the next one starts from it
};
