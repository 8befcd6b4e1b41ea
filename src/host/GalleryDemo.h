// The behaviour of the widget gallery scene: a tap counter, a slider that sets a ring's radial
// fill, a rich-text link that opens its address, a button raising a toast, a button sending an
// animator group between its states, and the back key quitting. Each action logs a line that
// scripts can expect.
#pragma once

#include "platform/scene/Component.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"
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

    int Taps() const { return _taps; }
    int AnimatorState() const { return _animatorState; }

protected:
    void OnCreate() override;
    void OnFirstFrame() override;
    void OnFrame() override;

private:
    void ShowFill(float value);

    int _taps = 0;
    int _animatorState = 0;
};

} // namespace quill
