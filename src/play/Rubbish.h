// A self-contained lockable element: a button with a lock overlay whose open state lives under
// its own preference key (1 open; anything else closed). A click offers it for a video through
// the app's unlock popup with the plural question.
#pragma once

#include "platform/reactive/ReactiveValue.h"
#include "platform/scene/Component.h"
#include "platform/ui/Button.h"

#include <string>

class Rubbish : public quill::Component {
public:
    quill::Handle<quill::Button> btn; // the button on the element's own object when not set
    quill::Handle<quill::SceneObject> lockObj; // the first "lock" among btn and below when not set
    quill::BoolReactive isOpen;
    std::string prefsName;

    void Show(bool b); // stores 1 or 0 under prefsName and shows the overlay exactly when closed

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    void Click();

    quill::SubscriptionBag _enabledBag;
};
