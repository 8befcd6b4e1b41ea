// The app's one unlock popup: asks whether to open a locked thing for a rewarded video. A fully
// watched video puts Finished on getResult; the waiting caller stores its unlock and hides the
// popup. Any other outcome closes it and leaves the thing locked.
#pragma once

#include "ads/AdmobRewardedAds.h"
#include "platform/reactive/EventStream.h"
#include "platform/reactive/ReactiveValue.h"
#include "platform/scene/Component.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"

class RxPopup : public quill::Component {
public:
    static constexpr int QUESTION_ONE = 0;
    static constexpr int QUESTION_SEVERAL = 3;

    quill::Handle<quill::Label> messageText;
    quill::Handle<quill::Label> message2Text; // always hidden by init
    quill::Handle<quill::Button> okBtn2; // always hidden by init
    quill::Handle<quill::Label> yesText2;
    quill::Handle<quill::Label> yesText;
    quill::Handle<quill::Label> noText;
    quill::EventStream<Ads::ShowResult> getResult; // never completes
    quill::BoolReactive isPressedOk2Btn;

    void init(int num, int cast); // shows the popup with question num (0 one element, 3 several); cast is unused
    void Hide();
    void OnOkPopupButton();
    void OnClosePopupButton();
    void OnOk2PopupButton();
};
