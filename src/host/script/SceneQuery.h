// Questions about scene objects that only the widgets can answer, asked from outside the scene:
// where an object is on the screen, how faded it is, what its label says, and where a point in
// canvas units lies on the screen. The script runner and the renderer's tests ask them.
#pragma once

#include "platform/math/Vec.h"

#include <optional>
#include <string>
#include <vector>

namespace quill {

class Engine;
class SceneObject;

class SceneQuery {
public:
    static Vec2 ScreenCentre(const SceneObject& object); // screen pixels, origin bottom left
    static float EffectiveAlpha(const SceneObject& object); // product of the enclosing faders' alphas
    static std::optional<std::string> TextOf(const SceneObject& object); // its label's text, if it has one
    static Vec2 CanvasToScreen(Engine& engine, Vec2 canvas); // units of the first root canvas

    // Every label that shows text, checked for text a person would see as not fitting: a glyph
    // outside the label's rectangle, a word broken across two lines, or, for a label on a button,
    // a glyph nearer than `margin` canvas units to the button's left or right edge. One line per
    // label at fault, naming it and what is wrong; none when everything fits.
    static std::vector<std::string> LabelFitProblems(Engine& engine, float margin);

    // Every button and every label's text that a person sees, checked for being out of reach:
    // any part outside `area` (the safe area of the screen, in screen pixels), or under `cover`
    // (the banner, drawn above the app) where cover's canvas is drawn above the item's. One line
    // per item at fault, naming it, where it is and what it leaves; none when all is in reach. A
    // button over the whole screen (the dim behind a dialog) is a shade, not a control, and is passed.
    static std::vector<std::string> PlacementProblems(Engine& engine, Rect area, const SceneObject* cover);
};

} // namespace quill
