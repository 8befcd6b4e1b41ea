// A piece of confetti that flutters down into its resting place each time its screen shows:
// it falls from above with a fading sway and spin, lands exactly where the scene put it and then
// costs no frame work, so a screen left alone is still.
#pragma once

#include "platform/math/Vec.h"
#include "platform/scene/Component.h"

class VConfetti : public quill::Component {
public:
    float fall = 320.0f; // canvas units above the resting place where the fall starts
    float sway = 40.0f; // the largest sideways swing, fading to nothing on landing
    float spin = 300.0f; // degrees turned on the way down
    float minTime = 1.4f; // seconds of one fall, drawn per showing between the two
    float maxTime = 2.4f; // with the delay, every piece rests within 3 s of the showing
    float maxDelay = 0.4f; // the fall starts up to this late, so the pieces do not move as one

    bool Falling() const { return _falling; }

protected:
    void OnEnable() override;
    void OnFrame() override;
    void OnDisable() override;

private:
    void Place(float progress);

    quill::Vec2 _rest {};
    float _restTurn = 0; // the resting rotation about the depth axis
    bool _hasRest = false;
    bool _falling = false;
    float _time = 0, _duration = 2.0f, _delay = 0;
    float _side = 1; // which way the sway starts
};
