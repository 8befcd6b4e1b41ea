// The fader of a screen or panel: an alpha from 0 to 1 that multiplies the colour of every
// widget below it, whether it blocks pointer input, and its object's on/off switch.
#pragma once

#include "platform/scene/Component.h"

namespace quill {

class FadeGroup : public Component {
public:
    FadeGroup();
    ~FadeGroup() override;

    bool blocksInput = true; // false: the widgets below it are not hit-tested

    float Alpha() const; // clamped to 0..1
    void SetAlpha(float value); // a value that is not a number is ignored
    void SetActive(bool on) { Object().SetActive(on); }
    bool IsActive() const { return Object().ActiveSelf(); }

    // The product of the alphas of the groups at and above the object.
    static float AlphaAt(const SceneObject& object);
    static bool BlocksInputAt(const SceneObject& object); // every group at and above blocks input

    static bool RegisterType();

private:
    float _alpha = 1.0f;
};

} // namespace quill
