// On a rich label with links: a tap on a link opens its address through the device's safe
// link opener (http, https and mailto only); a tap beside the links does nothing.
#pragma once

#include "platform/scene/Component.h"
#include "platform/ui/PointerHandler.h"

namespace PolicyPopup {

class LinkOpener : public quill::Component, public quill::PointerHandler {
public:
    void OnPointerClick(const quill::PointerEventData& e) override;
};

} // namespace PolicyPopup
