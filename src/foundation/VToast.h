// A short message over the screen: fades in, stays, fades out. Any code raises one by pushing
// an already localized text into VToast::showEvent; every enabled toast shows it, and a new
// message replaces the text at once and restarts the hold time.
#pragma once

#include "platform/reactive/EventStream.h"
#include "platform/scene/Component.h"
#include "platform/tween/Tween.h"
#include "platform/ui/FadeGroup.h"
#include "platform/ui/Label.h"

#include <string>

class VToast : public quill::Component {
public:
    static inline quill::EventStream<std::string> showEvent; // lives for the whole run

    quill::Handle<quill::FadeGroup> fadeGroup; // found on the object or below when not set
    quill::Handle<quill::Label> uiText; // likewise
    float showTime = 1.0f; // from the start of the fade-in to the start of the fade-out
    float animaTime = 0.2f; // each fade
    quill::SubscriptionBag disTimer; // the pending fade-out

    void Show(const std::string& msg);

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    quill::SubscriptionBag _enabledBag;
    quill::Tween _fade;
};
