// Base of the widgets that draw into a canvas and can be hit by the pointer (images, labels):
// a colour, whether it accepts pointer input, a tint set by a button on it, and the hit test.
#pragma once

#include "platform/math/Vec.h"
#include "platform/scene/Component.h"
#include "platform/scene/Redraw.h"

namespace quill {

class Canvas;
class RectTransform;

class Graphic : public Component {
public:
    Graphic();
    ~Graphic() override;

    bool acceptsInput = true;

    Color GetColor() const { return _color; }
    void SetColor(Color color) { Redraw::Change(_color, color); }
    Color Tint() const { return _tint; }
    void SetTint(Color tint) { Redraw::Change(_tint, tint); }
    Color DrawColor() const; // colour x tint, alpha x the enclosing fade groups
    RectTransform* Transform() const; // the rectangle of its object
    Canvas* GetCanvas() const; // the root canvas above it
    bool Visible() const; // switched on, enabled, under a canvas

    // Inside the rectangle and every hit-test filter on the object agrees. A filter component
    // may remove itself while asked; the loop copes.
    virtual bool HitTest(Vec2 screenPoint, const Canvas* canvas) const;

    // Registers the base fields ("color", "acceptsInput") for a derived type.
    template <class T, class Fields> static void DescribeBase(Fields& t)
    {
        t.Field("color", static_cast<Color T::*>(&Graphic::_color));
        t.Field("acceptsInput", static_cast<bool T::*>(&Graphic::acceptsInput));
    }

protected:
    void OnEnable() override;

private:
    Color _color;
    Color _tint;
    mutable Handle<RectTransform> _rect; // found once; looked up again if it goes
};

} // namespace quill
