// PolicyWindow: applying a style.
#include "policy/PolicyWindow.h"

#include "platform/scene/ComponentRegistry.h"

using namespace quill;

namespace PolicyPopup {

// Called from PolicyView::Init after the labels and the button have been checked, so there only
// the images can still be absent. A null sprite in the style is passed on to the image, not
// skipped.
void PolicyWindow::Style(const PolicyViewStyle& style)
{
    if (Image* img = windowImage.Get()) img->SetSprite(style.windowImageSprite);
    if (RichLabel* l = headerText.Get()) l->SetColor(style.headerTextColor);
    if (RichLabel* l = mainText.Get()) l->SetColor(style.mainTextColor);
    if (RichLabel* l = okText.Get()) l->SetColor(style.okTextColor);
    if (Button* b = okButton.Get()) {
        // A button without an image keeps its look.
        if (Image* img = b->Object().GetComponentInChildren<Image>(true)) img->SetSprite(style.okButtonSprite);
    }
}

static const bool registeredPolicyWindow = RegisterComponent<PolicyWindow>("PolicyWindow", [](auto& t) {
    t.Field("windowImage", &PolicyWindow::windowImage);
    t.Field("headerText", &PolicyWindow::headerText);
    t.Field("mainText", &PolicyWindow::mainText);
    t.Field("okText", &PolicyWindow::okText);
    t.Field("okButton", &PolicyWindow::okButton);
});

} // namespace PolicyPopup
