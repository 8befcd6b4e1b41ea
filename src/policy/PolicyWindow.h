// One policy window (portrait or landscape): its panel, header, main text, OK button and label.
// A style paints the parts that are set and skips the rest.
#pragma once

#include "platform/scene/Component.h"
#include "platform/scene/Handle.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/RichLabel.h"
#include "policy/PolicyViewStyle.h"

namespace PolicyPopup {

class PolicyWindow : public quill::Component {
public:
    quill::Handle<quill::Image> windowImage;
    quill::Handle<quill::RichLabel> headerText;
    quill::Handle<quill::RichLabel> mainText;
    quill::Handle<quill::RichLabel> okText;
    quill::Handle<quill::Button> okButton; // its first image (the button's own object first) takes the OK picture

    void Style(const PolicyViewStyle& style); // write-only
};

} // namespace PolicyPopup
