// The screen flow controller.
#include "app/Game.h"

#include "ads/AdmobController.h"
#include "app/Preferences.h"
#include "foundation/Share.h"
#include "foundation/VLab.h"
#include "foundation/VSound.h"
#include "foundation/VUIAnimator.h"
#include "localization/LanguageController.h"
#include "platform/device/Device.h"
#include "platform/device/Input.h"
#include "platform/device/Permissions.h"
#include "platform/log/Log.h"
#include "platform/prefs/PrefsStore.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/Engine.h"
#include "platform/time/Time.h"
#include "platform/time/Timers.h"
#include "platform/tween/Tweens.h"
#include "platform/ui/PointerEvents.h"
#include "platform/ui/UiAction.h"
#include "play/GameMode.h"
#include "play/RxPopup.h"

#include <charconv>
#include <cstdio>

using quill::FadeGroup;
using quill::PrefsStore;

// ---- registration ---------------------------------------------------------------------------

namespace {
// Moves the player between the menu, chooser and play screens by cross-fading their groups, and
// decides which modes may be entered. Buttons arrive by the action names registered here, the
// chooser's also by click subscriptions, and the back key is polled each frame; screen moves end
// in changeScreen. Open modes live in openItemL, filled from the store at creation and extended
// when a rewarded video is finished. Together with isOldPlayer2 they decide the locks and whether
// a choice enters play or raises the unlock popup.
const bool registeredGame = [] {
    quill::RegisterComponent<Game>("Game", [](auto& t) {
        t.Field("rxPopup", &Game::rxPopup);
        t.Field("preferences", &Game::preferences);
        t.Field("gameMode", &Game::gameMode);
        t.Field("openItemL", &Game::openItemL);
        t.Field("menuFadeGroup", &Game::menuFadeGroup);
        t.Field("chooseFadeGroup", &Game::chooseFadeGroup);
        t.Field("gameFadeGroup", &Game::gameFadeGroup);
        t.Field("shareFadeGroup", &Game::shareFadeGroup);
        t.Field("shareRect", &Game::shareRect);
        t.Field("btnChooseL", &Game::btnChooseL);
        t.Field("choose", &Game::choose);
        t.Field("urlMoreGames", &Game::urlMoreGames);
        t.Field("urlPolicy", &Game::urlPolicy);
        t.Field("isOldPlayer2", &Game::isOldPlayer2);
    });
    using quill::UiAction;
    UiAction::Register<Game>("btnPlay", [](Game& g, int) { g.btnPlay(); });
    UiAction::Register<Game>("btnChoose", [](Game& g, int num) { g.btnChoose(num); });
    UiAction::Register<Game>("btnBack", [](Game& g, int) { g.btnBack(); });
    UiAction::Register<Game>("btnBack2", [](Game& g, int) { g.btnBack2(); });
    UiAction::Register<Game>("btnMoreGames", [](Game& g, int) { g.btnMoreGames(); });
    UiAction::Register<Game>("btnPolicy", [](Game& g, int) { g.btnPolicy(); });
    UiAction::Register<Game>("btnSound", [](Game& g, int) { g.btnSound(); });
    UiAction::Register<Game>("btnVibro", [](Game& g, int) { g.btnVibro(); });
    UiAction::Register<Game>("btnShare", [](Game& g, int) { g.btnShare(); });
    UiAction::Register<Game>("btnSaveImage", [](Game& g, int) { g.btnSaveImage(); });
    UiAction::Register<Game>("showChoose", [](Game& g, int) { g.showChoose(); });
    UiAction::Register<Game>("deletePrefs", [](Game& g, int) { g.deletePrefs(); });
    return true;
}();

// A missing key reads as 0, and a stored value other than 1 does not count either.
bool StoredOne(const std::string& key) { return PrefsStore::GetInt(key, 0) == 1; }
} // namespace

// ---- start-up and the old-player check ------------------------------------------------------

void Game::OnCreate()
{
    instance = quill::Handle<Game>(this);
    // The source looks the controller up on each call, so after it is destroyed the caller gets
    // null instead of a stale rectangle.
    Share::shareRectSource = [] {
        Game* g = instance.Get();
        return g ? g->shareRect.Get() : nullptr;
    };
    // Both calls must come before showChoose, which draws the locks from openItemL and
    // isOldPlayer2.
    LoadOpenModes();
    CheckOldPlayer();
    showChoose();

    adsDisposible.Clear();
    SubscribeHiddenUnlock();
    // The button's position in the list is the mode number; the subscriptions are tied to this
    // component because they capture it.
    for (size_t i = 0; i < btnChooseL.size(); ++i) {
        if (quill::Button* b = btnChooseL[i].Get())
            b->onClick.Subscribe([this, i](const quill::Unit&) { btnChoose(static_cast<int>(i)); }).AddTo(*this);
    }
    quill::Device::SetSleepTimeout(quill::SleepTimeout::NeverSleep);
    SetFrameUpdates(true); // the back key
}

void Game::OnFirstFrame()
{
    // The opening screen is not reached through changeScreen, so its animator group is started
    // here.
    VUIAnimator::SetDefault("start");
    VUIAnimator::SetState("start", 1);
}

void Game::OnDestroy()
{
    // Leaves the handle alone when another live Game has already taken it over.
    if (instance.Get() == this || !instance) instance = nullptr;
}

void Game::LoadOpenModes()
{
    // Only opens modes: one set open in the scene stays open whatever the store says. For index 2
    // the key is "item2".
    for (size_t i = 0; i < openItemL.size(); ++i) {
        if (!openItemL[i] && StoredOne("item" + std::to_string(i))) openItemL[i] = true;
    }
}

void Game::CheckOldPlayer()
{
    isOldPlayer2 = false;
    // Comes before the keys are read, so a player marked as new stays new even with "item3" stored
    // as 1.
    if (GameMode::MarkedNewPlayer()) return;
    GameMode* mode = gameMode.Get();
    const size_t tabs = mode ? mode->groupBtnL.size() : 0;
    const size_t squeaks = mode ? mode->squeakGroupContent.spriteL.size() : 0;
    for (size_t i = 0; i < tabs && !isOldPlayer2; ++i)
        isOldPlayer2 = StoredOne("category_" + std::to_string(i));
    for (size_t i = 0; i < squeaks && !isOldPlayer2; ++i)
        isOldPlayer2 = StoredOne("sound_squeak_" + std::to_string(i));
    if (StoredOne("item3")) isOldPlayer2 = true;
    // Written only when the key is absent, so an existing version number is never replaced.
    if (!PrefsStore::HasKey("version") && isOldPlayer2) PrefsStore::SetInt("version", 1);
}

void Game::SubscribeHiddenUnlock()
{
    quill::SceneObject* cheat = quill::Engine::Current().Find("cheatBtn");
    if (!cheat) return;
    auto& events = quill::PointerEvents::For(*cheat);
    events.down
        .Subscribe([this](const quill::PointerEventData&) {
            // Releasing the button clears the bag and with it the timer, so only a hold of the
            // full CHEAT_HOLD opens the modes. This changes openItemL alone; nothing is stored.
            quill::Timers::After(_cheatBag, CHEAT_HOLD, [this] { openItemL.assign(openItemL.size(), true); });
        })
        .AddTo(*this);
    events.up.Subscribe([this](const quill::PointerEventData&) { _cheatBag.Clear(); }).AddTo(*this);
}

// ---- buttons --------------------------------------------------------------------------------

void Game::btnPlay()
{
    VSound::Tap();
    changeScreen(chooseFadeGroup.Get(), menuFadeGroup.Get(), 1);
}

void Game::btnBack()
{
    VSound::Tap();
    // Play returns straight to the menu, not to the chooser it was entered from.
    changeScreen(menuFadeGroup.Get(), gameFadeGroup.Get(), 1);
}

void Game::btnBack2()
{
    VSound::Tap();
    changeScreen(menuFadeGroup.Get(), chooseFadeGroup.Get(), 1);
}

void Game::btnMoreGames() { quill::Device::OpenUrl(urlMoreGames); }

void Game::btnPolicy() { quill::Device::OpenUrl(urlPolicy); }

void Game::btnSound()
{
    VSound::Tap();
    auto& value = Preferences::soundEnabled();
    value = !value.Value();
}

void Game::btnVibro()
{
    VSound::Tap();
    auto& value = Preferences::vibrationEnabled();
    value = !value.Value();
}

// Clears the store only; openItemL and isOldPlayer2 keep their values until they are loaded again.
void Game::deletePrefs() { PrefsStore::DeleteAll(); }

void Game::HidePopup()
{
    if (RxPopup* popup = rxPopup.Get()) popup->Hide();
}

void Game::ClearUnlockWaits()
{
    adsDisposible.Clear();
    if (GameMode* mode = gameMode.Get()) mode->adsDisposible.Clear();
}

// ---- mode choice ----------------------------------------------------------------------------

void Game::showChoose()
{
    for (size_t i = 0; i < btnChooseL.size(); ++i) {
        quill::Button* b = btnChooseL[i].Get();
        if (!b) continue;
        // A lock needs both a closed mode and an old player. The at() call throws when openItemL
        // is shorter than the button list, so the two scene lists must match in length.
        if (quill::SceneObject* lock = VLab::findChildObj(&b->Object(), "lock"))
            lock->SetActive(!openItemL.at(i) && isOldPlayer2);
    }
}

void Game::btnChoose(int num)
{
    VSound::Tap();
    // Set before the checks, so it names the last mode pressed even if that mode was not entered.
    choose = num;
    const bool granted = quill::Permissions::IsGranted(RECORD_AUDIO);
    // Modes 0 and 1 need the microphone. The request does not resume the choice: after granting it
    // the player presses the button again.
    if ((num == 0 || num == 1) && !granted) {
        quill::Log::Error("RequestUserPermission");
        quill::Permissions::Request(RECORD_AUDIO);
        return;
    }
    // Mode 3 is free for a player who is not old: with its flag closed and isOldPlayer2 false it
    // is entered, with isOldPlayer2 true it goes on to the popup.
    if (openItemL.at(static_cast<size_t>(num)) || (num == 3 && !isOldPlayer2)) {
        changeScreen(gameFadeGroup.Get(), chooseFadeGroup.Get(), 1);
        return;
    }
    // Locked: offer it for a video. Every other pending wait goes first, so a video watched for
    // this mode opens this mode alone.
    ClearUnlockWaits();
    RxPopup* popup = rxPopup.Get();
    if (!popup) {
        quill::Log::Error("Game: no unlock popup is configured (rxPopup)");
        return;
    }
    popup->init(RxPopup::QUESTION_ONE, 0);
    popup->getResult
        .SubscribeFirst([this, num](const Ads::ShowResult& result) {
            // The first result uses up the wait, whatever it is; after a skipped or failed video
            // the mode stays closed and another press sets up a new wait.
            if (result != Ads::ShowResult::Finished) return;
            HidePopup();
            // Stored before it is opened in memory, so a refused store leaves the mode closed.
            if (!GameMode::StoreUnlock("item" + std::to_string(num))) return;
            openItemL.at(static_cast<size_t>(num)) = true;
            showChoose();
        })
        .AddTo(adsDisposible);
}

// ---- changeScreen ---------------------------------------------------------------------------

void Game::changeScreen(FadeGroup* show, FadeGroup* hide, int mode)
{
    // Every screen change counts towards the controller's interstitial pacing, whatever the mode
    // argument.
    if (Ads::AdmobController* ads = Ads::AdmobController::Instance()) ads->SceneLoading();
    if (mode == 1 && show && hide) {
        // A fade still running from an earlier change would switch the screen off again.
        quill::Tweens::KillTweensOf(show);
        quill::Tweens::KillTweensOf(hide);
        // Made transparent before it is activated, so it cannot flash at its old alpha.
        show->SetAlpha(0);
        show->SetActive(true);
        quill::Tweens::Alpha(*show, 1.0f, FADE_TIME);
        quill::Handle<FadeGroup> hidden(hide);
        // The old screen stays active until its fade ends; the handle covers a group destroyed
        // before then.
        quill::Tweens::Alpha(*hide, 0.0f, FADE_TIME).OnComplete([hidden] {
            if (FadeGroup* h = hidden.Get()) h->SetActive(false);
        });
    } else if (mode == 0 && show && hide) {
        quill::Tweens::KillTweensOf(show);
        quill::Tweens::KillTweensOf(hide);
        // Mode 0 swaps at once and leaves the same end state as a finished fade: the old screen at
        // alpha 0 and inactive, the new one at 1 and active.
        hide->SetAlpha(0);
        show->SetAlpha(1);
        hide->SetActive(false);
        show->SetActive(true);
    }
    // Each test needs a non-null show, otherwise a null argument would match an unset group field.
    // A screen that is none of the three leaves the animator as it is.
    const char* group = nullptr;
    if (show && show == menuFadeGroup.Get())
        group = "start";
    else if (show && show == chooseFadeGroup.Get())
        group = "choose";
    else if (show && show == gameFadeGroup.Get())
        group = "game";
    if (group) {
        VUIAnimator::SetDefault(group);
        VUIAnimator::SetState(group, 1);
    }
}

// ---- back key -------------------------------------------------------------------------------

void Game::OnFrame()
{
    if (!quill::Input::BackPressed()) return;
    FadeGroup* menu = menuFadeGroup.Get();
    FadeGroup* chooser = chooseFadeGroup.Get();
    FadeGroup* play = gameFadeGroup.Get();
    // The menu too only once it has finished fading in: a back press while it fades out after
    // the play button must not quit the app.
    if (menu && menu->IsActive() && menu->Alpha() == 1.0f) quill::Device::Quit();
    // Requiring full alpha makes a second back press during a fade do nothing. The popup is hidden
    // too, so an unlock offer does not stay up over the menu.
    if (chooser && chooser->IsActive() && chooser->Alpha() == 1.0f) {
        btnBack2();
        HidePopup();
    }
    if (play && play->IsActive() && play->Alpha() == 1.0f) btnBack();
}

// ---- share and save -------------------------------------------------------------------------

std::string Game::ShareFileName(float playSeconds)
{
    const float ms = playSeconds * 1000.0f;
    char buf[64];
    // Fixed format keeps exponents out of the name. 0.0625 s becomes 62.5 ms, then "625" once the
    // point is erased, giving "img_625".
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, ms, std::chars_format::fixed);
    std::string text = ec == std::errc() ? std::string(buf, end) : std::string("0");
    std::erase(text, '.');
    return "img_" + text;
}

std::string Game::SaveFileName(int year, int month, int day, int hour, int minute, int second)
{
    char buf[64];
    // Zero padding makes names sort by time, and underscores stand in for the colons that some
    // file systems refuse: 7:08:09 is written 07_08_09.
    std::snprintf(buf, sizeof buf, "img_%04d-%02d-%02d %02d_%02d_%02d.png", year, month, day, hour, minute, second);
    return buf;
}

void Game::FadeShareAround(const std::function<void()>& capture)
{
    // Hides the share panel before the capture is requested; alpha is used, so the object stays
    // active.
    if (FadeGroup* panel = shareFadeGroup.Get()) panel->SetAlpha(0);
    Share* share = GetComponent<Share>();
    if (share)
        capture();
    else
        quill::Log::Error("Game: no Share on '" + Object().Path() + "'; nothing is captured");
    // Not held in any bag: the panel comes back even if the controller's waits are cleared.
    quill::Timers::AfterFrames(2, [panel = shareFadeGroup] {
        // Runs even when no Share was found, so the panel is not left invisible.
        if (FadeGroup* p = panel.Get()) p->SetAlpha(1);
    }).Release();
}

void Game::btnShare()
{
    VSound::Tap();
    const std::string fileName = ShareFileName(static_cast<float>(quill::Time::GameTime()));
    const std::string message = LanguageController::GetString("iplay") + " " + LanguageController::GetString("inapp")
        + " " + LanguageController::GetString("app_name") + " ";
    // Capturing locals by reference works because FadeShareAround calls the function before it
    // returns. It also calls it only after finding a Share, which is why the pointer is used
    // without a check.
    FadeShareAround([&] { GetComponent<Share>()->OnShareTextWithImage(message, fileName, shareRect.Get()); });
}

void Game::btnSaveImage()
{
    VSound::Tap();
    const quill::LocalDateTime now = quill::Device::Now();
    const std::string fileName = SaveFileName(now.year, now.month, now.day, now.hour, now.minute, now.second);
    // The folder is the localized app name between slashes, so it changes with the language if
    // that string does.
    const std::string folder = "/" + LanguageController::GetString("app_name") + "/";
    FadeShareAround([&] { GetComponent<Share>()->OnSaveImage(folder, fileName); });
}
