// A lockable element with its own preference key.
#include "play/Rubbish.h"

#include "app/Game.h"
#include "foundation/VLab.h"
#include "foundation/VSound.h"
#include "platform/log/Log.h"
#include "platform/prefs/PrefsStore.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/time/Timers.h"
#include "play/GameMode.h"
#include "play/RxPopup.h"

namespace {
// Offers one locked element for a rewarded video and remembers the unlock in the preference store.
// OnEnable loads isOpen and subscribes Show, so a later change reaches both the store and the
// overlay. Click opens the shared popup, whose result sets isOpen and so leads back to Show.
const bool registeredRubbish = quill::RegisterComponent<Rubbish>("Rubbish", [](auto& t) {
    t.Field("btn", &Rubbish::btn);
    t.Field("lockObj", &Rubbish::lockObj);
    t.Field("isOpen", &Rubbish::isOpen);
    t.Field("prefsName", &Rubbish::prefsName);
});
}

void Rubbish::OnEnable()
{
    // The button is resolved first because the lock is searched for from its object; without a
    // button, an unset lockObj stays unset.
    if (!btn) btn = quill::Handle<quill::Button>(GetComponent<quill::Button>());
    if (!lockObj && btn) lockObj = quill::Handle<quill::SceneObject>(VLab::findChildObj(&btn->Object(), "lock"));

    isOpen = quill::PrefsStore::GetInt(prefsName, 0) == 1;
    isOpen.Subscribe([this](const bool& open) { Show(open); }).AddTo(_enabledBag);
    if (quill::Button* b = btn.Get()) b->onClick.Subscribe([this](const quill::Unit&) { Click(); }).AddTo(_enabledBag);

    // Keep the overlay on top of whatever joins the element's parent.
    auto lastCount = std::make_shared<int>(-1);
    // Starting from -1, which no child count equals, makes the first run move the lock; later runs
    // act only when the count changes.
    quill::Timers::EveryFrames(_enabledBag, 1, [this, lastCount] {
        quill::SceneObject* parent = Object().Parent();
        const int count = parent ? parent->ChildCount() : 0;
        if (count == *lastCount) return;
        *lastCount = count;
        if (quill::SceneObject* lock = lockObj.Get()) lock->SetAsLastSibling();
    });
}

// The popup wait is not in this bag, so a video that finishes while the element is disabled can
// still unlock it.
void Rubbish::OnDisable() { _enabledBag.Clear(); }

void Rubbish::Show(bool b)
{
    quill::PrefsStore::SetInt(prefsName, b ? 1 : 0);
    if (quill::SceneObject* lock = lockObj.Get()) lock->SetActive(!b);
}

void Rubbish::Click()
{
    VSound::Tap();
    Game* game = Game::instance.Get();
    RxPopup* popup = game ? game->rxPopup.Get() : nullptr;
    GameMode* mode = game ? game->gameMode.Get() : nullptr;
    if (!popup || !mode) {
        quill::Log::Error(
            "Rubbish: '" + Object().Path() + "' finds no screen flow controller with a popup and a play screen");
        return;
    }
    popup->init(RxPopup::QUESTION_SEVERAL, 0);
    // Every other pending wait goes, the modes' included, so the video opens this element alone.
    game->ClearUnlockWaits();
    quill::Handle<RxPopup> shown(popup);
    quill::Handle<Rubbish> self(this);
    // Subscribed after the clearing above, which would otherwise drop this wait too. The handles
    // let the callback skip a popup or element that is gone by then.
    popup->getResult
        .SubscribeFirst([shown, self](const Ads::ShowResult& result) {
            if (result != Ads::ShowResult::Finished) return;
            if (RxPopup* p = shown.Get()) p->Hide();
            Rubbish* r = self.Get();
            if (r && GameMode::StoreUnlock(r->prefsName)) r->isOpen = true;
        })
        .AddTo(mode->adsDisposible);
}
