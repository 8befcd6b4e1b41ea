// Toast messages through the class-wide stream.
#include "foundation/VToast.h"

#include "platform/log/Log.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/time/Timers.h"
#include "platform/tween/Tweens.h"

using namespace quill;

static const bool registeredVToast = RegisterComponent<VToast>("VToast", [](auto& t) {
    t.Field("fadeGroup", &VToast::fadeGroup);
    t.Field("uiText", &VToast::uiText);
    t.Field("showTime", &VToast::showTime);
    t.Field("animaTime", &VToast::animaTime);
});

void VToast::OnEnable()
{
    if (!fadeGroup) fadeGroup = Handle<FadeGroup>(Object().GetComponentInChildren<FadeGroup>(true));
    if (!uiText) uiText = Handle<Label>(Object().GetComponentInChildren<Label>(true));
    if (FadeGroup* group = fadeGroup.Get()) {
        // A fade-in cut short by a disable would otherwise raise the reset alpha again, with
        // its fade-out already cancelled, and leave the toast on screen.
        _fade.Kill();
        group->SetAlpha(0);
        group->SetActive(true);
    } else {
        Log::Error("VToast: no FadeGroup on or below '" + Object().Path() + "'");
    }
    if (!uiText) Log::Error("VToast: no label on or below '" + Object().Path() + "'");
    Handle<VToast> self(this);
    showEvent
        .Subscribe([self](const std::string& msg) {
            if (VToast* toast = self.Get()) toast->Show(msg);
        })
        .AddTo(_enabledBag);
}

void VToast::OnDisable()
{
    _enabledBag.Clear();
    disTimer.Clear();
}

void VToast::Show(const std::string& msg)
{
    disTimer.Clear();
    if (Label* text = uiText.Get()) text->SetText(msg);
    FadeGroup* group = fadeGroup.Get();
    if (!group) return;
    _fade.Kill(); // the new fade takes over from one still under way
    _fade = Tweens::Alpha(*group, 1.0f, animaTime);
    Handle<VToast> self(this);
    Timers::After(disTimer, showTime, [self] {
        VToast* toast = self.Get();
        FadeGroup* g = toast ? toast->fadeGroup.Get() : nullptr;
        if (!g) return;
        toast->_fade.Kill();
        toast->_fade = Tweens::Alpha(*g, 0.0f, toast->animaTime);
    });
}
