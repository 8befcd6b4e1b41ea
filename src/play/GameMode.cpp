// The play screen: board, tabs, voice scan, squeak player and their locks.
#include "play/GameMode.h"

#include "app/Game.h"
#include "foundation/VLab.h"
#include "foundation/VPulse.h"
#include "foundation/VSound.h"
#include "foundation/VToast.h"
#include "localization/DLocalizationManager.h"
#include "localization/LanguageController.h"
#include "platform/audio/AudioClipField.h"
#include "platform/device/Device.h"
#include "platform/device/Random.h"
#include "platform/log/Log.h"
#include "platform/prefs/PrefsStore.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/Engine.h"
#include "platform/time/Timers.h"
#include "platform/ui/LineRenderer.h"
#include "platform/ui/PointerEvents.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/SpriteField.h"
#include "platform/ui/UiAction.h"
#include "play/LoadIndicator.h"
#include "play/MicrophoneInput.h"
#include "play/RxPopup.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

using quill::Handle;
using quill::PrefsStore;
using quill::SceneObject;
using quill::Timers;

// ---- registration ---------------------------------------------------------------------------

namespace {
// The initialiser runs once, during static initialisation, and its value serves no other purpose.
// The quoted names are the keys scene data uses, so renaming a member is harmless while changing a
// string cuts off the scenes that use it.
const bool registeredGameMode = [] {
    quill::RegisterRecord<GroupContent>("GroupContent", [](auto& t) {
        t.Field("clipL", &GroupContent::clipL);
        t.Field("lockL", &GroupContent::lockL);
        t.Field("spriteL", &GroupContent::spriteL);
        t.Field("enPhrase", &GroupContent::enPhrase);
        t.Field("ruPhrase", &GroupContent::ruPhrase);
    });
    quill::RegisterRecord<PathLine>("PathLine", [](auto& t) { t.Field("v3List", &PathLine::v3List); });
    quill::RegisterComponent<GameMode>("GameMode", [](auto& t) {
        t.Field("game", &GameMode::game);
        t.Field("microphone", &GameMode::microphone);
        t.Field("recordBtnImage", &GameMode::recordBtnImage);
        t.Field("tutorText", &GameMode::tutorText);
        t.Field("restartBtn", &GameMode::restartBtn);
        t.Field("playBtn", &GameMode::playBtn);
        t.Field("recordObj", &GameMode::recordObj);
        t.Field("lineRend", &GameMode::lineRend);
        t.Field("pathLine", &GameMode::pathLine);
        t.Field("pointTrans", &GameMode::pointTrans);
        t.Field("humanAnimalObjM", &GameMode::humanAnimalObjM);
        t.Field("indicatorScreen", &GameMode::indicatorScreen);
        t.Field("resultObj", &GameMode::resultObj);
        t.Field("animalAudioClipL", &GameMode::animalAudioClipL);
        t.Field("animalText", &GameMode::animalText);
        t.Field("soundModeObj", &GameMode::soundModeObj);
        t.Field("ruPhrase", &GameMode::ruPhrase);
        t.Field("enPhrase", &GameMode::enPhrase);
        t.Field("phraseL", &GameMode::phraseL);
        t.Field("numGroup", &GameMode::numGroup);
        t.Field("groupContentL", &GameMode::groupContentL);
        t.Field("groupTransL", &GameMode::groupTransL);
        t.Field("btnIconTemplate", &GameMode::btnIconTemplate);
        t.Field("btnPhraseTemplate", &GameMode::btnPhraseTemplate);
        t.Field("groupBtnL", &GameMode::groupBtnL);
        t.Field("timer", &GameMode::timer);
        t.Field("max", &GameMode::max);
        t.Field("squeakModeObj", &GameMode::squeakModeObj);
        t.Field("squeakTrans", &GameMode::squeakTrans);
        t.Field("btnSqueakTemplate", &GameMode::btnSqueakTemplate);
        t.Field("squeakSound", &GameMode::squeakSound);
        t.Field("squeak2Sound", &GameMode::squeak2Sound);
        t.Field("squeakBtn", &GameMode::squeakBtn);
        t.Field("squeakBtnSprites", &GameMode::squeakBtnSprites);
        t.Field("squeakSlider", &GameMode::squeakSlider);
        t.Field("squeakGroupContent", &GameMode::squeakGroupContent);
        t.Field("isSqueak", &GameMode::isSqueak);
        t.Field("squeakValue", &GameMode::squeakValue);
        t.Field("spr", &GameMode::spr);
        t.Field("isOldPlayer", &GameMode::isOldPlayer);
        t.Field("isOldPlayer2", &GameMode::isOldPlayer2);
        t.Field("lockCategoryList", &GameMode::lockCategoryList);
        t.Field("animalImage", &GameMode::animalImage);
        t.Field("animalSpriteL", &GameMode::animalSpriteL);
        t.Field("animalCaption", &GameMode::animalCaption);
        t.Field("ruAnimalName", &GameMode::ruAnimalName);
        t.Field("enAnimalName", &GameMode::enAnimalName);
        t.Field("modeTitle", &GameMode::modeTitle);
        t.Field("modeTitleL", &GameMode::modeTitleL);
        t.Field("bonusGroupContent", &GameMode::bonusGroupContent);
        t.Field("bonusTrans", &GameMode::bonusTrans);
    });
    using quill::UiAction;
    // Names that a UiAction in a scene can call on this component. The binding's integer argument
    // reaches btnGroup and SqueakPlay; the other four operations drop it.
    UiAction::Register<GameMode>("btnGroup", [](GameMode& m, int ii) { m.btnGroup(ii); });
    UiAction::Register<GameMode>("btnSqueak", [](GameMode& m, int) { m.btnSqueak(); });
    UiAction::Register<GameMode>("SqueakSliderChange", [](GameMode& m, int) { m.SqueakSliderChange(); });
    UiAction::Register<GameMode>("SqueakPlay", [](GameMode& m, int num) { m.SqueakPlay(num); });
    UiAction::Register<GameMode>("btnDown", [](GameMode& m, int) { m.btnDown(); });
    UiAction::Register<GameMode>("btnUp", [](GameMode& m, int) { m.btnUp(); });
    return true;
}();

// A key that was never written reads as 0, so it counts as locked, and so does any stored number
// other than 1.
bool StoredAsOne(const std::string& key) { return PrefsStore::GetInt(key, 0) == 1; }

// Store keys for items, tabs and squeaks: item 12 of category 3 is "sound_3_12", tab 2 is
// "category_2", squeak 5 is "sound_squeak_5". The numbers are positions in the scene's lists, so
// reordering a list moves the players' existing unlocks to other entries.
std::string ItemKey(int jj, int ii) { return "sound_" + std::to_string(jj) + "_" + std::to_string(ii); }
std::string TabKey(int c) { return "category_" + std::to_string(c); }
std::string SqueakKey(int s) { return "sound_squeak_" + std::to_string(s); }

// Both overloads ignore an empty handle, which lets a scene leave out optional parts. The template
// below switches the whole object that carries the component, not just the component.
void SetActive(const Handle<SceneObject>& o, bool on)
{
    if (SceneObject* object = o.Get()) object->SetActive(on);
}

template <class T> void SetActive(const Handle<T>& c, bool on)
{
    if (T* component = c.Get()) component->Object().SetActive(on);
}

// Does nothing for a null owner or for an object without a child named "lock".
void ShowLock(SceneObject* owner, bool on)
{
    if (!owner) return;
    if (SceneObject* lock = VLab::findChildObj(owner, "lock")) lock->SetActive(on);
}

// The image a button shows: its target graphic, or the image on its object.
quill::Image* ButtonImage(quill::Button* b)
{
    // The target graphic wins when it is an image; a target of another kind, or none, falls
    // through to the image on the button's own object. The result can still be null, so callers
    // test it.
    if (!b) return nullptr;
    if (auto* image = dynamic_cast<quill::Image*>(b->Target())) return image;
    return b->GetComponent<quill::Image>();
}

// A copy of a template button under parent, at scale 1, switched on and named.
quill::Button* MakeButton(const Handle<quill::Button>& tmpl, SceneObject* parent, const std::string& name)
{
    // An unset template throws instead of returning null, because the builders use the returned
    // button without a check.
    quill::Button* source = tmpl.Get();
    if (!source) throw std::invalid_argument("GameMode: an item button template is not configured");
    SceneObject& copy = quill::Engine::Current().Instantiate(source->Object(), parent);
    copy.SetName(name);
    copy.SetLocalScale({ 1, 1, 1 });
    copy.SetActive(true);
    return copy.GetComponent<quill::Button>();
}

// Moves the pen up or down only: its place along the graph is the scene's, and the line is
// drawn from it. A pen with a rectangle is placed by the layout from its anchored position, so
// that moves too.
void SetPenHeight(SceneObject* pen, float height)
{
    if (!pen) return;
    // The old height has to be known before anything moves, since the anchored position is shifted
    // by the difference. With a local y of 10, an anchored y of 4 and a wanted height of 25, the
    // anchored y becomes 4 + 15 = 19 and x stays.
    quill::Vec3 local = pen->LocalPosition();
    if (auto* rect = pen->GetComponent<quill::RectTransform>()) {
        const quill::Vec2 anchored = rect->AnchoredPosition();
        rect->SetAnchoredPosition({ anchored.x, anchored.y + (height - local.y) });
    }
    local.y = height;
    pen->SetLocalPosition(local);
}

// How far the line may go up or down from its middle in its own units and stay inside the
// graph's box (the line's parent) with its width; unbounded without a sized box.
float LineReach(const quill::LineRenderer& line)
{
    const SceneObject* box = line.Object().Parent();
    const auto* rect = box ? box->GetComponent<quill::RectTransform>() : nullptr;
    const float scale = std::fabs(line.Object().LocalScale().y);
    if (!rect || rect->Size().y <= 0 || scale <= 0) return std::numeric_limits<float>::infinity();
    return std::max(0.0f, (rect->Size().y / 2 - line.Width()) / scale);
}

quill::Label* FirstLabel(SceneObject& o) { return o.GetComponentInChildren<quill::Label>(true); }

void SetIcon(SceneObject& button, const std::shared_ptr<const quill::Sprite>& sprite)
{
    // A button without an "icon" child, or whose icon has no image, keeps the look of its
    // template.
    if (SceneObject* icon = VLab::findChildObj(&button, "icon")) {
        if (auto* image = icon->GetComponent<quill::Image>()) image->SetSprite(sprite);
    }
}
} // namespace

// Item and squeak labels ask this once, in FirstStart, while the scan's texts and captions ask on
// each switch-on. A language change therefore reaches the scan texts at the next switch-on but not
// the labels already built.
bool GameMode::IsLanguageRussian() const { return quill::Device::Language() == quill::SystemLanguage::Russian; }

// ---- switch-on and switch-off ---------------------------------------------------------------

void GameMode::OnEnable()
{
    // PrepareVoiceScan subscribes into dis again on each switch-on, so the bags start empty here;
    // leftovers would make one press of the record image count twice.
    dis.Clear();
    disBtn.Clear();
    adsDisposible.Clear();
    disSqueak.Clear();

    // Without a game the mode is -1. Mode 0 shows the first result object, mode 1 the second, and
    // any other value neither.
    const int mode = game ? game->choose : -1;
    SceneObject* result0 = humanAnimalObjM.size() > 0 ? humanAnimalObjM[0].Get() : nullptr;
    SceneObject* result1 = humanAnimalObjM.size() > 1 ? humanAnimalObjM[1].Get() : nullptr;
    auto set = [](SceneObject* o, bool on) {
        if (o) o->SetActive(on);
    };
    if (mode == 0) {
        set(result0, true), set(result1, false);
    } else if (mode == 1) {
        set(result1, true), set(result0, false);
    } else {
        set(result0, false), set(result1, false);
    }

    // Chooses the result clip, answer and text for this visit, so a new scan result is drawn each
    // time the screen is switched on.
    PrepareVoiceScan();
    ShowModeTitle(mode);

    // Modes 0 and 1 are the two voice scans, 2 is the sound board and 3 the squeak player. The
    // test is "below 2", so the missing-game value -1 shows the scan as well.
    SetActive(recordObj, mode < 2);
    SetActive(soundModeObj, mode == 2);
    SetActive(squeakModeObj, mode == 3);
    SetActive(resultObj, false);
    SetActive(indicatorScreen, false);
    SetActive(tutorText, true);
    // A successful scan hides the record image and stops its input in btnUp; this is where both
    // come back.
    if (quill::Image* record = recordBtnImage.Get()) {
        record->Object().SetActive(true);
        record->acceptsInput = true;
    }

    if (quill::Image* toggle = ButtonImage(squeakBtn.Get()); toggle && !squeakBtnSprites.empty())
        toggle->SetSprite(squeakBtnSprites[0]);
    // The slider's own binding may not listen yet (its object is enabled after this one), so
    // the squeak's pitch is read from it here as well.
    if (quill::Slider* slider = squeakSlider.Get()) slider->SetValue(1.0f);
    SqueakSliderChange();
}

void GameMode::OnDisable()
{
    // The change reaches the subscription made in FirstStart, which stops squeakSound and restores
    // the toggle's picture. The one-shot effect has its own source, so it is stopped separately on
    // the next line.
    isSqueak = false;
    if (quill::AudioSource* effect = squeak2Sound.Get()) effect->Stop();
    if (MicrophoneInput* mic = microphone.Get()) mic->StopRecord();

    // Emptying the bags cancels what is still pending: the sampler, the delayed scan result, an
    // unanswered offer and the squeak timers. Without it ShowScanResult could run after the player
    // has left the screen.
    dis.Clear();
    disBtn.Clear();
    adsDisposible.Clear();
    disSqueak.Clear();

    if (Game* g = game.Get()) {
        if (RxPopup* popup = g->rxPopup.Get()) popup->Hide();
    }
    VSound::StopAllSounds();
    VSound::DestroyAllSounds();
    ResetVoiceScan();
}

// ---- first start and the old-player check ---------------------------------------------------

void GameMode::OnFirstFrame()
{
    // The catalogue is built once in the component's life; later visits reuse the buttons.
    if (!_started) FirstStart();
}

// True only when the store accepted the key. On a refusal the player gets a toast and the caller
// leaves the lock in place, so the screen does not show an unlock that the store does not hold.
bool GameMode::StoreUnlock(const std::string& key)
{
    if (PrefsStore::SetInt(key, 1)) return true;
    quill::Log::Error("GameMode: the store did not take '" + key + "'; it stays locked");
    VToast::showEvent.OnNext(LanguageController::GetString("unlock_not_saved"));
    return false;
}

// Version 2 is the mark that CheckOldPlayer writes for a player with no earlier unlocks.
bool GameMode::MarkedNewPlayer() { return PrefsStore::GetInt("version", 0) == 2; }

// Sorts the player into one of three groups from the stored keys. An unlocked item gives
// isOldPlayer; failing that, an unlocked tab or squeak, or "item3", gives isOldPlayer2; otherwise
// both stay false. The two flags are never set together, and the lock rules below build on that:
// items lock for the first group, tabs for the second, squeaks for everyone.
void GameMode::CheckOldPlayer()
{
    isOldPlayer = false;
    isOldPlayer2 = false;
    // The mark has to be tested before the keys are searched. A new player who unlocks squeak 0
    // stores "sound_squeak_0"; without this return the next start would find that key, set
    // isOldPlayer2 and lock the tabs.
    if (MarkedNewPlayer()) return;
    for (size_t g = 0; g < groupContentL.size(); ++g) {
        for (size_t i = 0; i < groupContentL[g].clipL.size(); ++i) {
            // One stored item settles the matter, and the return also skips the tab and squeak
            // searches and the writes at the end.
            if (StoredAsOne(ItemKey(int(g), int(i)))) {
                isOldPlayer = true;
                return;
            }
        }
    }
    // This loop and the next stop at the first hit, and the second does not run at all when a tab
    // was found.
    for (size_t c = 0; c < groupBtnL.size() && !isOldPlayer2; ++c)
        isOldPlayer2 = StoredAsOne(TabKey(int(c)));
    for (size_t s = 0; s < squeakGroupContent.spriteL.size() && !isOldPlayer2; ++s)
        isOldPlayer2 = StoredAsOne(SqueakKey(int(s)));
    if (StoredAsOne("item3")) {
        isOldPlayer2 = true;
    } else if (!isOldPlayer2) {
        // An existing "version" of another value is kept, so such a player is not marked and is
        // examined again at the next start.
        if (!PrefsStore::HasKey("version")) PrefsStore::SetInt("version", 2);
        return;
    }
    // Reached only with isOldPlayer2 set: "group0" to "group4" and "squeak0" are stored as 1. They
    // are different keys from the ones StoredAsOne tests for the locks on this screen.
    for (int j = 0; j < 5; ++j)
        PrefsStore::SetInt("group" + std::to_string(j), 1);
    PrefsStore::SetInt("squeak0", 1);
}

void GameMode::FirstStart()
{
    // Set before the work, so a start that ends early is not tried again. CheckOldPlayer must come
    // next, because every item and tab lock drawn below reads its flags.
    _started = true;
    CheckOldPlayer();

    // A catalogue too short to contain the phrase category builds nothing: no items, no tab
    // clicks, and no squeak buttons or subscriptions either, since those come later in this
    // method.
    if (groupContentL.size() <= PHRASE_CATEGORY) {
        quill::Log::Error("GameMode: the catalogue has " + std::to_string(groupContentL.size())
            + " categories; the board needs at least 4");
        return;
    }
    const GroupContent& phrases = groupContentL[PHRASE_CATEGORY];
    // Labels are matched to clips by position in a "|"-separated text. Fewer labels than phrase
    // clips makes the at() below throw, while surplus labels are ignored.
    const std::vector<std::string> phraseLabels
        = VLab::parseString(IsLanguageRussian() ? phrases.ruPhrase : phrases.enPhrase, "|");

    // One list per category, empty ones included, so the first index is always the category
    // number.
    _itemButtons.assign(groupContentL.size(), {});
    for (size_t g = 0; g < groupContentL.size(); ++g) {
        const GroupContent& content = groupContentL[g];
        SceneObject* panel = groupTransL.at(g).Get();
        for (size_t i = 0; i < content.clipL.size(); ++i) {
            const std::string name = "Item_" + std::to_string(g) + "_" + std::to_string(i);
            quill::Button* button = nullptr;
            if (g == PHRASE_CATEGORY) {
                // Phrase buttons go under the panel's first child when it has one, otherwise
                // straight under the panel. Icon buttons always go straight under their panel.
                SceneObject* holder = panel && panel->ChildCount() > 0 ? panel->Child(0) : panel;
                button = MakeButton(btnPhraseTemplate, holder, name);
                if (quill::Label* label = FirstLabel(button->Object())) label->SetText(phraseLabels.at(i));
            } else {
                button = MakeButton(btnIconTemplate, panel, name);
                SetIcon(button->Object(), content.spriteL.at(i));
            }
            _itemButtons[g].push_back(Handle<quill::Button>(button));
            // Draws the lock as well as binding the click, so a new item needs no separate call to
            // UpdateItemLock.
            BtnClickAndLock(button, int(g), int(i));
        }
    }

    BuildBonusRow();

    for (size_t c = 0; c < groupBtnL.size(); ++c) {
        UpdateTabLock(int(c));
        // Subscriptions in this method are tied to the component and not to dis, so the clearing
        // in OnDisable leaves them working. They are made once and would double up if made on each
        // switch-on.
        if (quill::Button* tab = groupBtnL[c].Get())
            tab->onClick.Subscribe([this, c](const quill::Unit&) { TabClick(int(c)); }).AddTo(*this);
    }
    // Opens the first category directly, without TabClick's tap sound or lock test.
    btnGroup(0);

    const std::vector<std::string> squeakLabels
        = VLab::parseString(IsLanguageRussian() ? squeakGroupContent.ruPhrase : squeakGroupContent.enPhrase, "|");
    for (size_t s = 0; s < squeakGroupContent.spriteL.size(); ++s) {
        quill::Button* button = MakeButton(btnSqueakTemplate, squeakTrans.Get(), "Squeak" + std::to_string(s));
        SetIcon(button->Object(), squeakGroupContent.spriteL[s]);
        if (quill::Label* label = FirstLabel(button->Object())) label->SetText(squeakLabels.at(s));
        // The handle has to be in the list before the next line, because UpdateSqueakLock finds
        // the button by its index there.
        _squeakButtons.push_back(Handle<quill::Button>(button));
        UpdateSqueakLock(int(s));
        button->onClick.Subscribe([this, s](const quill::Unit&) { SqueakClick(int(s)); }).AddTo(*this);
    }

    // From here on isSqueak alone drives the looping player: btnSqueak, SqueakClick and OnDisable
    // just set the value, and this handler starts or stops the source and picks picture 1 for on
    // or 0 for off.
    isSqueak
        .Subscribe([this](const bool& on) {
            if (quill::AudioSource* squeak = squeakSound.Get()) on ? squeak->Play() : squeak->Stop();
            if (quill::Image* toggle = ButtonImage(squeakBtn.Get()); toggle && squeakBtnSprites.size() >= 2)
                toggle->SetSprite(squeakBtnSprites[on ? 1 : 0]);
        })
        .AddTo(*this);
    // Pitch reaches the source by this one route, from the slider through SqueakSliderChange. The
    // one-shot effects set the pitch of squeak2Sound themselves and are not affected by the
    // slider.
    squeakValue
        .Subscribe([this](const float& pitch) {
            if (quill::AudioSource* squeak = squeakSound.Get()) squeak->SetPitch(pitch);
        })
        .AddTo(*this);
}

// ---- board, tabs and offers -----------------------------------------------------------------

void GameMode::UpdateItemLock(SceneObject* button, int jj, int ii)
{
    // An item shows its lock when the catalogue marks it lockable, its key is not stored and the
    // player is in the isOldPlayer group. Each clip needs an entry in lockL, as at() throws on a
    // shorter list.
    const bool lockable = groupContentL.at(size_t(jj)).lockL.at(size_t(ii));
    ShowLock(button, lockable && !StoredAsOne(ItemKey(jj, ii)) && isOldPlayer);
}

void GameMode::UpdateTabLock(int c)
{
    // Tabs use the opposite group from items: only isOldPlayer2 sees them locked. TabClick repeats
    // this condition, so the two must change together or the picture and the click will disagree.
    quill::Button* tab = groupBtnL.at(size_t(c)).Get();
    ShowLock(tab ? &tab->Object() : nullptr,
        lockCategoryList.at(size_t(c)) && !StoredAsOne(TabKey(c)) && !isOldPlayer && isOldPlayer2);
}

void GameMode::UpdateSqueakLock(int s)
{
    // Squeaks ignore both player groups: a lockable one is locked for everyone until its key is
    // stored.
    quill::Button* button = _squeakButtons.at(size_t(s)).Get();
    ShowLock(
        button ? &button->Object() : nullptr, squeakGroupContent.lockL.at(size_t(s)) && !StoredAsOne(SqueakKey(s)));
}

void GameMode::BtnClickAndLock(quill::Button* btn2, int jj, int ii)
{
    if (!btn2) return;
    UpdateItemLock(&btn2->Object(), jj, ii);
    // The click handler keeps a handle and not the pointer, and resolves it again when the click
    // or the unlock arrives, by which time the object may be gone.
    Handle<SceneObject> button(&btn2->Object());
    btn2->onClick
        .Subscribe([this, button, jj, ii](const quill::Unit&) {
            // Silences the previous item even when the new one turns out to be locked and only
            // leads to an offer.
            VSound::StopAllSounds();
            const GroupContent& content = groupContentL.at(size_t(jj));
            const std::string key = ItemKey(jj, ii);
            if (content.lockL.at(size_t(ii)) && !StoredAsOne(key) && isOldPlayer && !isOldPlayer2) {
                // The unlock only redraws the lock. The sound is not played then; the player
                // clicks again, and that click finds the key stored.
                Offer(key, [this, button, jj, ii] { UpdateItemLock(button.Get(), jj, ii); });
                return;
            }
            PlayWithPulse(content.clipL.at(size_t(ii)), button.Get());
        })
        .AddTo(*this);
}

void GameMode::PlayWithPulse(const quill::AudioClipPtr& clip, SceneObject* button)
{
    // Play is called before the search, so the player looked up under this clip is the one now
    // sounding. If no entry is found the pulse is told to follow null.
    VSound::Play(clip);
    if (!button) return;
    VPulse* pulse = button->GetComponentInChildren<VPulse>(true);
    if (!pulse) return;
    auto it = VSound::clips.find(clip);
    VSound* player = it != VSound::clips.end() ? it->second.Get() : nullptr;
    pulse->Follow(player ? player->source.Get() : nullptr);
}

void GameMode::BuildBonusRow()
{
    SceneObject* row = bonusTrans.Get();
    const GroupContent& bonus = bonusGroupContent;
    // The bonus row is optional: without a parent or without clips it is skipped silently.
    if (!row || bonus.clipL.empty()) return;
    // Too few icons leaves the whole row out, instead of building part of it or reading past the
    // end of spriteL.
    if (bonus.spriteL.size() < bonus.clipL.size()) {
        quill::Log::Error("GameMode: the bonus row has " + std::to_string(bonus.clipL.size()) + " clips but "
            + std::to_string(bonus.spriteL.size()) + " icons (bonusGroupContent.spriteL)");
        return;
    }
    for (size_t i = 0; i < bonus.clipL.size(); ++i) {
        quill::Button* button = MakeButton(btnIconTemplate, row, "Bonus" + std::to_string(i));
        SetIcon(button->Object(), bonus.spriteL[i]);
        // The bonus items share the icon template with the lockable ones but have no lock rule, so
        // the copied lock is switched off and the click plays at once.
        ShowLock(&button->Object(), false);
        _bonusButtons.push_back(Handle<quill::Button>(button));
        Handle<SceneObject> self(&button->Object());
        button->onClick
            .Subscribe([this, self, i](const quill::Unit&) {
                VSound::StopAllSounds();
                PlayWithPulse(bonusGroupContent.clipL.at(i), self.Get());
            })
            .AddTo(*this);
    }
}

void GameMode::TabClick(int c)
{
    VSound::Tap();
    // A locked tab stays closed even after its unlock succeeds: the callback only removes the
    // lock, and the next click opens the category.
    if (lockCategoryList.at(size_t(c)) && !StoredAsOne(TabKey(c)) && !isOldPlayer && isOldPlayer2) {
        Offer(TabKey(c), [this, c] { UpdateTabLock(c); });
        return;
    }
    btnGroup(c);
}

void GameMode::btnGroup(int ii)
{
    // Everything is reset first and the chosen tab and panel are set last, so exactly one panel is
    // left on whichever was open before. The open tab is made non-interactive, which also marks it
    // as the current one.
    for (auto& tab : groupBtnL) {
        if (quill::Button* b = tab.Get()) b->SetInteractable(true);
    }
    for (auto& panel : groupTransL)
        SetActive(panel, false);
    // The same number indexes tabs and panels, so both lists must be in the same order; a number
    // outside either list throws.
    if (quill::Button* b = groupBtnL.at(size_t(ii)).Get()) b->SetInteractable(false);
    SetActive(groupTransL.at(size_t(ii)), true);
}

// Asks for an unlock through the popup and calls `opened` once the key is stored. The callers pass
// a function that works the lock out again from the store, which is why it must not run before
// StoreUnlock has succeeded.
void GameMode::Offer(const std::string& key, std::function<void()> opened)
{
    Game* g = game.Get();
    RxPopup* popup = g ? g->rxPopup.Get() : nullptr;
    // Every other pending wait goes first, the modes' included, so the video opens this alone.
    if (g)
        g->ClearUnlockWaits();
    else
        adsDisposible.Clear();
    // The earlier waits are already dropped at this point. Without a popup the entry simply stays
    // locked and `opened` is never called.
    if (!popup) {
        quill::Log::Error("GameMode: no unlock popup is configured (game.rxPopup)");
        return;
    }
    popup->init(RxPopup::QUESTION_ONE, 0);
    Handle<RxPopup> shown(popup);
    // Only the first result is handled. Anything but Finished stores nothing and leaves the popup
    // to itself. The wait lives in adsDisposible, so leaving the screen or making another offer
    // abandons it.
    popup->getResult
        .SubscribeFirst([shown, key, opened = std::move(opened)](const Ads::ShowResult& result) {
            if (result != Ads::ShowResult::Finished) return;
            if (RxPopup* p = shown.Get()) p->Hide();
            if (StoreUnlock(key)) opened();
        })
        .AddTo(adsDisposible);
}

// ---- voice scan -----------------------------------------------------------------------------

void GameMode::PrepareVoiceScan()
{
    if (quill::LineRenderer* line = lineRend.Get()) {
        line->SetSortingLayer(0); // the UI layer
        line->SetSortingOrder(10);
    }
    if (quill::Image* record = recordBtnImage.Get()) {
        auto& events = quill::PointerEvents::For(record->Object());
        events.down.Subscribe([this](const quill::PointerEventData&) { btnDown(); }).AddTo(dis);
        events.up.Subscribe([this](const quill::PointerEventData&) { btnUp(); }).AddTo(dis);
    }
    if (quill::Button* restart = restartBtn.Get()) {
        restart->onClick
            .Subscribe([this](const quill::Unit&) {
                if (Game* g = game.Get()) g->btnBack();
            })
            .AddTo(dis);
    }
    // Drawn once per switch-on. The play button, picture and caption all use this index, so
    // animalAudioClipL, animalSpriteL and the names must list the animals in the same order.
    _resultClip = quill::Random::Range(0, static_cast<int>(animalAudioClipL.size()));
    if (quill::Button* play = playBtn.Get()) {
        // Reads the index at the moment of the click, not when the handler is bound.
        play->onClick.Subscribe([this](const quill::Unit&) { VSound::Play(animalAudioClipL.at(size_t(_resultClip))); })
            .AddTo(dis);
    }
    ShowResultAnswer();
    const std::string& texts = IsLanguageRussian() ? ruPhrase : enPhrase;
    // An empty text gives an empty list, so that the missing-text case is caught below and not
    // mistaken for one blank phrase.
    phraseL = texts.empty() ? std::vector<std::string> {} : VLab::parseString(texts, "|");
    if (quill::Label* text = animalText.Get()) {
        // Picking a random element needs at least one phrase, so a scene that has the label but no
        // texts for the language fails here with a clear message.
        if (phraseL.empty()) throw std::out_of_range("GameMode: no result texts (ruPhrase / enPhrase)");
        text->SetText(VLab::randomElement(phraseL));
    }
}

void GameMode::ShowResultAnswer()
{
    const size_t index = size_t(_resultClip);
    // A clip without a sprite leaves the picture as it was; unlike a missing caption, this is not
    // logged.
    if (quill::Image* picture = animalImage.Get(); picture && index < animalSpriteL.size())
        picture->SetSprite(animalSpriteL[index]);
    quill::Label* caption = animalCaption.Get();
    const std::string& names = IsLanguageRussian() ? ruAnimalName : enAnimalName;
    if (!caption || names.empty()) return;
    const std::vector<std::string> captions = VLab::parseString(names, "|");
    if (index < captions.size()) {
        caption->SetText(captions[index]);
    } else {
        quill::Log::Error("GameMode: result clip " + std::to_string(index) + " has no caption ("
            + std::to_string(captions.size()) + " in " + (IsLanguageRussian() ? "ruAnimalName" : "enAnimalName") + ")");
        // Blanks the label so that it does not name a different animal from the one that plays.
        caption->SetText("");
    }
}

void GameMode::ShowModeTitle(int mode)
{
    quill::Label* title = modeTitle.Get();
    if (!title) return;
    // A mode outside the title list, -1 included, gives an empty key. That skips the lookup, and
    // the title object is hidden along with its empty text.
    const std::string key = mode >= 0 && size_t(mode) < modeTitleL.size() ? modeTitleL[size_t(mode)] : std::string();
    const std::string text = key.empty() ? std::string() : DTools::DLocalizationManager::Instance().GetLocalText(key);
    title->SetText(text);
    title->Object().SetActive(!text.empty());
}

// Empties the graph for the next visit. Points and line are reset together because SamplerTick
// grows them side by side: starting from an empty list and one position, the first sample brings
// both to two.
void GameMode::ResetVoiceScan()
{
    pathLine.v3List.clear();
    if (quill::LineRenderer* line = lineRend.Get()) line->SetPositionCount(1);
    SetPenHeight(pointTrans.Get(), 0);
}

void GameMode::btnDown()
{
    // Each press is judged by itself: length and peak start from 0, so a failed try adds nothing
    // to the next. The alternation restarts too, which makes the first sample of a press swing
    // downwards.
    _altCounter = 0;
    timer = 0;
    max = 0;
    quill::Log::Error("Start");
    SetActive(tutorText, false);
    if (quill::Image* record = recordBtnImage.Get(); record && spr.size() >= 2) record->SetSprite(spr[1]);
    if (MicrophoneInput* mic = microphone.Get()) mic->Record();
    // A second press without a release in between would otherwise leave two samplers running and
    // count the time twice.
    disBtn.Clear();
    Timers::Every(disBtn, SAMPLE_INTERVAL, [this] { SamplerTick(); });
}

// Runs once per SAMPLE_INTERVAL while the button is held. Each run adds GRAPH_POINTS points to a
// list that holds no more than that many, so one tick replaces the whole wave with one shaped by
// the current loudness.
void GameMode::SamplerTick()
{
    const float loudness = microphone ? microphone->loudness.Value() : 0.0f;
    // Time is counted in ticks, not read from a clock. The peak takes the raw loudness, before the
    // limits that apply to the drawing, because btnUp compares it with its own threshold.
    timer += SAMPLE_INTERVAL;
    max = std::max(max, loudness);
    SceneObject* pen = pointTrans.Get();
    quill::LineRenderer* line = lineRend.Get();
    std::vector<quill::Vec3>& list = pathLine.v3List;
    for (int i = 0; i < GRAPH_POINTS; ++i) {
        // The lower limit keeps a small ripple on the graph in silence; the upper one stops a
        // shout from dwarfing the rest.
        const float level = std::clamp(loudness, 0.3f, 15.0f);
        const float r = quill::Random::Range(2.0f, 5.0f);
        // Distance from the middle of the wave, used to taper it. With 20 points, for example, i =
        // 10 gives 0 and the full height, i = 5 gives 5 and a factor of 1 - 5/10 = 0.5, and i = 0
        // gives 10 and a flat end.
        const int a = std::abs(i - GRAPH_POINTS / 2);
        _altCounter = _altCounter == 0 ? 1 : 0;
        const float sign = _altCounter == 1 ? -1.0f : 1.0f;
        quill::Vec3 p = pen ? pen->LocalPosition() : quill::Vec3 {};
        // For a loudness of 8 and a random 3, the middle point lies 24 units above or below the
        // axis, the side changing with each point. The random factor keeps a steady tone from
        // drawing a regular pattern.
        p.y = level * r * (1.0f + float(a) / (GRAPH_POINTS * -0.5f)) * sign;
        // Loud points are cut off at the edge of the graph's box; without a sized box the reach is
        // infinite and nothing is cut.
        if (line) p.y = std::clamp(p.y, -LineReach(*line), LineReach(*line));
        SetPenHeight(pen, p.y);
        list.push_back(p);
        // The first point is stored twice, because a line needs two points to be drawn.
        if (list.size() == 1) list.push_back(p);
        if (list.size() > size_t(GRAPH_POINTS)) list.erase(list.begin());
        if (!line) continue;
        if (line->PositionCount() < GRAPH_POINTS) line->SetPositionCount(line->PositionCount() + 1);
        // The line and the list can differ in length, so only indices that exist in both are
        // written.
        const int n = std::min(line->PositionCount(), static_cast<int>(list.size()));
        for (int k = 0; k < n; ++k) {
            quill::Vec3 q = list[size_t(k)];
            // Stored points keep the pen's own x, and the spread is added to a copy. With three
            // points the offsets are 20, 10 and 0: the newest sits at the pen and older ones lie
            // further right. Adding the offset to the list itself would make it pile up on each
            // pass.
            q.x += 10.0f * float(n - 1 - k);
            line->SetPosition(k, q);
        }
    }
}

void GameMode::btnUp()
{
    // Stops the sampler first, so that timer and max no longer change while they are judged.
    disBtn.Clear();
    tween.Kill();
    if (quill::Image* record = recordBtnImage.Get(); record && !spr.empty()) record->SetSprite(spr[0]);
    if (MicrophoneInput* mic = microphone.Get()) mic->StopRecord();
    // Both limits must be exceeded: a loud press of 0.4 seconds fails, and so does a long one
    // whose peak is exactly 0.5.
    if (timer > 0.5f && max > 0.5f) {
        if (quill::Image* record = recordBtnImage.Get()) {
            // Blocks another recording while the result is being prepared. OnEnable switches the
            // image on again, so a further scan needs the screen to be reopened.
            record->acceptsInput = false;
            record->Object().SetActive(false);
        }
        if (quill::LineRenderer* line = lineRend.Get()) line->SetPositionCount(1);
        SetActive(indicatorScreen, true);
        // The wait belongs to dis and not to disBtn, which btnDown and btnUp clear; leaving the
        // screen cancels it.
        Timers::After(dis, RESULT_DELAY, [this] { ShowScanResult(); });
        return;
    }
    // After a failed try the hint returns and the record image stays in use, so the player can
    // press again straight away.
    VToast::showEvent.OnNext(LanguageController::GetString("record_failed"));
    timer = 0;
    SetActive(tutorText, true);
}

void GameMode::ShowScanResult()
{
    SetActive(indicatorScreen, false);
    SetActive(recordObj, false);
    SetActive(resultObj, true);
    const int mode = game ? game->choose : -1;
    SceneObject* textPanel = animalText ? animalText->Object().Parent() : nullptr;
    // Mode 1 answers with the random phrase and mode 0 with the animal's sound, so each shows its
    // own control and hides the other's. In any other mode both stay as they are.
    if (mode == 1) {
        SetActive(playBtn, false);
        if (textPanel) textPanel->SetActive(true);
    } else if (mode == 0) {
        SetActive(playBtn, true);
        if (textPanel) textPanel->SetActive(false);
    }
}

// ---- squeak player --------------------------------------------------------------------------

void GameMode::btnSqueak()
{
    // The one-shot effect and the looping squeak have separate sources; stopping the effect here
    // keeps them from sounding together.
    if (quill::AudioSource* effect = squeak2Sound.Get()) effect->Stop();
    isSqueak = !isSqueak.Value();
}

void GameMode::SqueakSliderChange()
{
    // Without a slider the last pitch value remains.
    if (quill::Slider* slider = squeakSlider.Get()) squeakValue = slider->Value();
}

void GameMode::SqueakClick(int s)
{
    VSound::StopAllSounds();
    // Switches the looping player off, and its toggle picture with it, before the lock is tested,
    // so it falls silent for a locked squeak too.
    isSqueak = false;
    if (squeakGroupContent.lockL.at(size_t(s)) && !StoredAsOne(SqueakKey(s))) {
        Offer(SqueakKey(s), [this, s] { UpdateSqueakLock(s); });
        return;
    }
    // Drops the timers of the previous effect. Otherwise a stop left over from it, such as the one
    // 3 seconds after effect 6 began, would cut the new effect short. SqueakPlay does not do this
    // itself.
    disSqueak.Clear();
    SqueakPlay(s);
    // The item throbs while its effect sounds, through the effect's own starts and stops.
    if (VPulse* last = _squeakPlaying ? _squeakPlaying->GetComponentInChildren<VPulse>(true) : nullptr)
        last->Follow(nullptr);
    quill::Button* button = _squeakButtons.at(size_t(s)).Get();
    // Remembers which item throbs, so that the next click can detach its pulse; all items follow
    // the same source and would otherwise throb together.
    _squeakPlaying = Handle<SceneObject>(button ? &button->Object() : nullptr);
    if (VPulse* pulse = button ? button->Object().GetComponentInChildren<VPulse>(true) : nullptr)
        pulse->Follow(squeak2Sound.Get());
}

// All effects play the clip already set on squeak2Sound and differ only in pitch, volume and
// timing. The timers go into disSqueak, so clearing that bag ends a running pattern.
void GameMode::SqueakPlay(int num)
{
    quill::AudioSource* effect = squeak2Sound.Get();
    if (!effect) return;
    // Effects 0, 1, 5, 6 and 9 change the pitch or volume of the shared source, so each run starts
    // again from normal values.
    effect->SetPitch(1);
    effect->SetVolume(1);
    effect->Stop();
    Handle<quill::AudioSource> source(effect);
    auto start = [source] {
        if (auto* e = source.Get()) e->Play();
    };
    auto stop = [source] {
        if (auto* e = source.Get()) e->Stop();
    };
    // A start now and a stop `length` later, every `every` seconds, `ticks` times, the first at once.
    auto pulses = [this, start, stop](float every, int ticks, float length) {
        // The stop timers join the same bag as the repeating one, so a cancelled pattern leaves no
        // late stop behind. `length` must be shorter than `every`, or a stop would fall into the
        // next pulse.
        Timers::Every(disSqueak, every,
            [this, start, stop, length] {
                start();
                Timers::After(disSqueak, length, stop);
            },
            { .firstAtOnce = true, .ticks = ticks });
    };
    switch (num) {
    case 0:
        effect->SetVolume(0.5f);
        start();
        Timers::After(disSqueak, 1.0f, stop);
        break;
    case 1:
        effect->SetPitch(2.75f);
        start();
        Timers::After(disSqueak, 1.0f, stop);
        break;
    case 2:
        // Four bursts start at 0, 0.3, 0.6 and 0.9 seconds, each 0.2 long, so the last ends at
        // 1.1.
        pulses(0.3f, 4, 0.2f);
        break;
    case 3:
        // Two longer bursts, from 0 to 0.4 and from 0.6 to 1.0 seconds.
        pulses(0.6f, 2, 0.4f);
        break;
    case 4:
        start();
        Timers::After(disSqueak, 0.2f, stop);
        break;
    case 5:
        start();
        // Ten random pitches at 0, 0.1 and so on up to 0.9 seconds make a warble that ends with
        // the stop at 1.0.
        Timers::Every(disSqueak, 0.1f,
            [source] {
                if (auto* e = source.Get()) e->SetPitch(quill::Random::Range(1.0f, 3.0f));
            },
            { .firstAtOnce = true, .ticks = 10 });
        Timers::After(disSqueak, 1.0f, stop);
        break;
    case 6:
        start();
        // A fade-out: 30 steps of 0.033 take the volume from 1 down to about 0.01 at 2.9 seconds,
        // just before the stop at 3. Step, count and stop time depend on one another, and more
        // steps would push the volume below zero.
        Timers::Every(disSqueak, 0.1f,
            [source] {
                if (auto* e = source.Get()) e->SetVolume(e->Volume() - 0.033f);
            },
            { .firstAtOnce = true, .ticks = 30 });
        Timers::After(disSqueak, 3.0f, stop);
        break;
    case 7:
        start();
        Timers::After(disSqueak, 0.4f, stop);
        break;
    case 8:
        // Two short bursts, from 0 to 0.2 and from 0.3 to 0.5 seconds.
        pulses(0.3f, 2, 0.2f);
        break;
    case 9:
        effect->SetPitch(3.0f);
        start();
        Timers::After(disSqueak, 1.0f, stop);
        break;
    default:
        break; // silenced by the reset
    }
}
