// Moves, scales and tints one widget between numbered states. Whole groups are driven by name:
// SetDefault(name) snaps every element of a group to its state 0, SetState(name, n) sends the
// group to state n; a state can hide the element once its move ends.
#pragma once

#include "platform/math/Vec.h"
#include "platform/reactive/ReactiveValue.h"
#include "platform/scene/Component.h"
#include "platform/tween/Ease.h"
#include "platform/tween/Tween.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"

#include <string>
#include <vector>

class VUIAnimator : public quill::Component {
public:
    struct State {
        float time = 0.5f; // duration of the tweens into this state
        quill::Vec2 pos { -1, -1 }; // (-1, -1): leave the position
        quill::Vec3 scale { -1, -1, -1 }; // (-1, -1, -1): leave the scale
        quill::Color color { 0, 0, 0, 0 }; // (0, 0, 0, 0): leave the colour
        quill::Ease ease = quill::DefaultEase;
        bool active = true; // shown in this state
    };

    static constexpr float TIME_DEFAULT = 0.5f;

    std::string nameAnimator;
    std::vector<State> stateList;
    quill::IntReactive state;
    quill::Handle<quill::Image> image;
    quill::Handle<quill::RectTransform> rectTrans;
    quill::Tween posTween, scaleTween, colorTween;

    void Init();
    void Animation(int x); // std::out_of_range when the current state lies outside stateList

    static void SetState(const std::string& nameAnimator, int stateAnimator);
    static void SetDefault(const std::string& nameAnim);

    static bool IsPosMarker(quill::Vec2 v);
    static bool IsScaleMarker(quill::Vec3 v);
    static bool IsColorMarker(quill::Color v);

protected:
    void OnEnable() override { Init(); }
    void OnDisable() override { _enabledBag.Clear(); }

private:
    void TakeImage(); // image and rectTrans from the own object

    quill::SubscriptionBag _enabledBag;
    bool _firstEnableDone = false;
};
