// A layout slot with a minimum size: its object's rectangle is never smaller than minWidth by
// minHeight (0: no minimum). Setting a minimum grows the rectangle at once, keeping its anchors.
// Scene fields: minWidth, minHeight.
#pragma once

#include "platform/scene/Component.h"

namespace quill {

class LayoutElement : public Component {
public:
    float minWidth = 0;
    float minHeight = 0;

    void SetMinHeight(float height);
    void SetMinWidth(float width);
    void Apply(); // grows the rectangle to the minimum where it is smaller

protected:
    void OnEnable() override { Apply(); }
};

} // namespace quill
