// LinkOpener: the link under the tap, opened.
#include "policy/LinkOpener.h"

#include "platform/device/Device.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/ui/RichLabel.h"

using namespace quill;

namespace PolicyPopup {

void LinkOpener::OnPointerClick(const PointerEventData& e)
{
    const RichLabel* label = GetComponent<RichLabel>();
    if (!label) return;
    // The event's position goes to LinkAt as it came, whereas HypertextContainer first converts it
    // to label-local coordinates.
    if (auto link = label->LinkAt(e.position)) Device::OpenUrl(*link);
}

// Initialising this namespace-scope constant is what runs the registration.
static const bool registeredLinkOpener = RegisterComponent<LinkOpener>("LinkOpener");

} // namespace PolicyPopup
