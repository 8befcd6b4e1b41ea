// Tweens of widget properties on the engine's tween manager, each from the value the property
// has now: a fade group's alpha, a rectangle's anchored position, an object's local scale and
// rotation, a graphic's colour, an image's fill amount, and rotation shakes. A tween whose
// object is destroyed ends silently.
//
//   Tweens::Alpha(group, 1.0f, 0.2f).SetEase(Ease::OutQuad).OnComplete([] { ... });
#pragma once

#include "platform/math/Vec.h"
#include "platform/tween/Tween.h"
#include "platform/tween/TweenManager.h"

namespace quill {

class Engine;
class FadeGroup;
class SceneObject;
class Graphic;
class Image;
class RectTransform;

class Tweens {
public:
    static Tween Alpha(FadeGroup& group, float to, float duration);
    static Tween AnchoredPosition(RectTransform& rect, Vec2 to, float duration);
    static Tween Scale(SceneObject& object, Vec3 to, float duration);
    static Tween Rotation(SceneObject& object, Vec3 to, float duration); // local Euler degrees
    static Tween Colour(Graphic& graphic, Color to, float duration);
    static Tween Fill(Image& image, float to, float duration);
    static Tween ShakeRotation(SceneObject& object, float duration, Vec3 strength, int vibrato = 10,
        float randomness = 90.0f, bool fadeOut = true);

    // The engine's manager; steps it in the current engine's tween phase (game time) and installs
    // the widget frame wiring when needed.
    static TweenManager& Manager();
    static void Install(Engine& engine); // steps the manager in this engine's frames (once per engine)
    static bool IsInstalled(const Engine& engine);
    static int KillTweensOf(const void* target, bool complete = false); // a component or object
};

} // namespace quill
