// The unlock popup.
#include "play/RxPopup.h"

#include "foundation/VSound.h"
#include "foundation/VToast.h"
#include "localization/DLanguage.h"
#include "localization/LanguageController.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/ui/UiAction.h"

namespace {
// Asks the unlock question in Russian or English and turns a watched video into a result. init
// shows the popup and prepares its labels; the OK handler starts the video and sends Finished
// through getResult, leaving the hiding to the subscriber, while other endings hide the popup
// here.
const bool registeredRxPopup = [] {
    quill::RegisterComponent<RxPopup>("RxPopup", [](auto& t) {
        t.Field("messageText", &RxPopup::messageText);
        t.Field("message2Text", &RxPopup::message2Text);
        t.Field("okBtn2", &RxPopup::okBtn2);
        t.Field("yesText2", &RxPopup::yesText2);
        t.Field("yesText", &RxPopup::yesText);
        t.Field("noText", &RxPopup::noText);
        t.Field("isPressedOk2Btn", &RxPopup::isPressedOk2Btn);
    });
    using quill::UiAction;
    UiAction::Register<RxPopup>("OnOkPopupButton", [](RxPopup& p, int) { p.OnOkPopupButton(); });
    UiAction::Register<RxPopup>("OnClosePopupButton", [](RxPopup& p, int) { p.OnClosePopupButton(); });
    UiAction::Register<RxPopup>("OnOk2PopupButton", [](RxPopup& p, int) { p.OnOk2PopupButton(); });
    return true;
}();

void SetText(const quill::Handle<quill::Label>& label, const char* text)
{
    if (quill::Label* l = label.Get()) l->SetText(text);
}

template <class T> void SetShown(const quill::Handle<T>& c, bool on)
{
    if (T* component = c.Get()) component->Object().SetActive(on);
}
} // namespace

// The object is activated before num is checked, so a num such as 1 returns with the popup shown,
// its message unchanged and the three visibility steps at the end skipped.
void RxPopup::init(int num, int cast)
{
    Object().SetActive(true);
    isPressedOk2Btn = false;
    if (DTools::DLanguage::IsRussian()) {
        SetText(yesText, "ДА");
        SetText(noText, "НЕТ");
        SetText(yesText2, "ДА");
        if (num == QUESTION_SEVERAL)
            SetText(messageText, "Открыть новые элементы за просмотр рекламы?");
        else if (num == QUESTION_ONE)
            SetText(messageText, "Открыть новый элемент за просмотр рекламы?");
        else
            return;
    } else {
        if (num == QUESTION_SEVERAL)
            SetText(messageText, "Open new elements for viewing ads?");
        else if (num != QUESTION_ONE)
            return;
    }
    SetShown(messageText, true);
    SetShown(message2Text, false);
    SetShown(okBtn2, false);
}

// Sends nothing on getResult, so a subscriber still waiting for a result stays subscribed after
// the popup closes.
void RxPopup::Hide() { Object().SetActive(false); }

void RxPopup::OnOkPopupButton()
{
    VSound::Tap();
    Ads::AdmobRewardedAds* rewarded = Ads::AdmobRewardedAds::Instance();
    if (rewarded && rewarded->IncentivizedAvailable()) {
        // The callbacks may run after the popup is gone, so they check a handle instead of
        // capturing this.
        quill::Handle<RxPopup> self(this);
        rewarded->ShowRewardedVideo(
            nullptr,
            [self] {
                if (RxPopup* p = self.Get()) p->getResult.OnNext(Ads::ShowResult::Finished);
            },
            [self] {
                if (RxPopup* p = self.Get()) p->Hide();
            },
            [self] {
                if (RxPopup* p = self.Get()) p->Hide();
            });
        return;
    }
    // Reached with no ads instance or no video available: the popup closes without a result and a
    // toast gives the reason.
    Hide();
    VToast::showEvent.OnNext(LanguageController::GetString("vendor_failed"));
}

void RxPopup::OnClosePopupButton()
{
    VSound::Tap();
    Hide();
}

// Only raises the flag; the popup stays open, and the next init lowers the flag again.
void RxPopup::OnOk2PopupButton() { isPressedOk2Btn = true; }
