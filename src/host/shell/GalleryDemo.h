// The behaviour of the widget gallery scene: a tap counter, a slider that sets a ring's radial
// fill, a rich-text link that opens its address, a button raising a toast, a button sending an
// animator group between its states, a touch pad that lights up and shows a dot under the finger
// and the swipe it made, and the back key quitting. Each action logs a line that scripts can
// expect.
#pragma once

#include "platform/scene/Component.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"
#include "platform/ui/PointerEventData.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/RichLabel.h"
#include "platform/ui/Slider.h"

#include <string>

namespace quill {

class GalleryDemo : public Component {
public:
    Handle<Button> counterButton;
    Handle<Label> counterLabel;
    Handle<Slider> slider;
    Handle<Image> ring;
    Handle<Label> ringLabel;
    Handle<RichLabel> link;
    Handle<Button> toastButton;
    std::string toastText = "Hello from the gallery";
    Handle<Button> animateButton;
    std::string animatorGroup = "gallery";
    Handle<Image> pad; // the touch pad's picture: lit while pressed
    Color padPressedColor { 1, 1, 1, 1 };
    Handle<RectTransform> padDot; // follows the finger while the pad is pressed
    Handle<Label> padLabel; // what the pad felt

    int Taps() const { return _taps; }
    int AnimatorState() const { return _animatorState; }

protected:
    void OnCreate() override;
    void OnFirstFrame() override;
    void OnFrame() override;

private:
    void ShowFill(float value);
    void ShowPad(const PointerEventData& e, bool pressed);

    int _taps = 0;
    int _animatorState = 0;
    Color _padColor { 1, 1, 1, 1 }; // the pad's own colour, back after a release
};

} // namespace quill
