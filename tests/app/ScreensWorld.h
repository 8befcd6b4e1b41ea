// A small screens scene built in code for the screen-flow and play-screen tests: menu, mode
// choice, play screen (board of five categories, voice scan, squeak player), share panel and
// popup, with the scene data the app ships (voice scans and board open, items 0-2 of every
// category and tab 0 and squeak items 0-4 never lockable). The store, the permissions, the
// audio mixer (play log on) and the clock are the test ones; time moves in frames of 1/64 s.
#pragma once

#include "app/Game.h"
#include "app/Preferences.h"
#include "foundation/Share.h"
#include "foundation/VPulse.h"
#include "foundation/VSound.h"
#include "foundation/VToast.h"
#include "localization/DLanguage.h"
#include "platform/audio/AudioSystem.h"
#include "platform/device/Device.h"
#include "platform/device/Input.h"
#include "platform/device/Permissions.h"
#include "platform/device/Random.h"
#include "platform/prefs/PrefsStore.h"
#include "platform/prefs/ReadOnlyPrefs.h"
#include "platform/resources/Resources.h"
#include "platform/scene/Engine.h"
#include "platform/time/Time.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/FadeGroup.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"
#include "platform/ui/LineRenderer.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Slider.h"
#include "platform/ui/UiSystem.h"
#include "play/GameMode.h"
#include "play/LoadIndicator.h"
#include "play/MicrophoneInput.h"
#include "play/RxPopup.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace quilltest {

// Builds a complete screens scene in code and gives tests the means to drive it and see what it
// did. SetUp only resets process-wide services and installs recorders for toasts and opened
// addresses; a test may then prepare the store or fixture fields, and must call Start before it
// uses the scene pointers. Start creates the objects, wires Game and GameMode to each other and
// switches the controller on last. After that tests act through EnterMode, Click and the frame
// helpers, and check locks, recorded lists and the play log. TearDown detaches what would outlive
// the fixture.
class ScreensWorld : public ::testing::Test {
protected:
    // A power of two is exact in binary floating point, so adding up frames brings no rounding
    // drift: half a second is exactly 32 frames.
    static constexpr float Step = 1.0f / 64.0f;
    static constexpr const char* Mic = "android.permission.RECORD_AUDIO";

    void SetUp() override
    {
        quill::Device::Reset();
        DTools::DLanguage::Set(quill::SystemLanguage::English);
        quill::Input::Reset();
        quill::Random::Seed(7);
        quill::Resources::SetRoot(QUILL_SOURCE_ASSETS);
        quill::PrefsStore::Use(nullptr);
        quill::AudioSystem::Reset();
        quill::AudioSystem::StepWithEngine(engine);
        // PlaysOf counts entries of this log, so logging has to be on before the first sound. It
        // comes after the audio reset above, which would otherwise follow the setting.
        quill::AudioSystem::Mixer().SetPlayLogging(true);
        quill::UiSystem::Install(engine);
        VSound::clips.clear();
        VSound::clipsName.clear();
        Preferences::Reset();
        auto service = std::make_unique<quill::TestPermissions>();
        // The raw pointer is taken before the move, since the unique_ptr is empty afterwards. The
        // permission service owns the object; the fixture only keeps this pointer to grant
        // permissions.
        permissions = service.get();
        quill::Permissions::SetService(std::move(service));
        VToast::showEvent.Subscribe([this](const std::string& t) { toasts.push_back(t); }).AddTo(bag);
        urls.clear();
        // Addresses are recorded instead of opened, and true reports success to the caller. The
        // lambda captures the fixture, so TearDown has to replace it.
        quill::Device::SetUrlOpener([this](const std::string& url) {
            urls.push_back(url);
            return true;
        });
    }
    void TearDown() override
    {
        // The toast and slider callbacks capture this fixture. They are released before the rest
        // of the teardown, and before the toasts vector, which is declared after the bag and so is
        // destroyed ahead of it.
        bag.Clear();
        quill::Permissions::Reset();
        quill::Device::SetUrlOpener({});
        Preferences::Reset();
        VSound::clips.clear();
        VSound::clipsName.clear();
        // These statics can point into the scene, which goes away with the engine member after
        // TearDown. Clearing them keeps the next test from starting with pointers to destroyed
        // objects.
        Share::shareRectSource = nullptr;
        Game::instance = nullptr;
        quill::AudioSystem::Reset();
    }

    // ---- building ---------------------------------------------------------------------------

    quill::SceneObject& Obj(const std::string& name, quill::SceneObject* parent, bool active = true)
    {
        quill::SceneObject& o = engine.CreateObject(name, parent);
        o.AddComponent<quill::RectTransform>();
        // Switched off after the rectangle is added but before the caller adds anything more.
        // Components put on an object created with active = false therefore join it while it is
        // off, which Start relies on for Game.
        o.SetActive(active);
        return o;
    }
    quill::Button& ButtonObj(const std::string& name, quill::SceneObject* parent, bool withLock = false)
    {
        quill::SceneObject& o = Obj(name, parent);
        o.AddComponent<quill::Image>();
        auto& b = o.AddComponent<quill::Button>();
        // The child must be called "lock", because LockShown looks it up by that name.
        if (withLock) Obj("lock", &o).AddComponent<quill::Image>();
        return b;
    }
    static std::shared_ptr<const quill::Sprite> Sprite(const std::string& name)
    {
        // There is no texture behind the sprite; tests tell pictures apart by name alone.
        return quill::Sprite::Create(nullptr, {}, {}, name);
    }
    static quill::AudioClipPtr Clip(const std::string& name, float seconds = 0.5f)
    {
        // The clip is mono at 48 kHz with a constant level of 0.25. The default half second makes
        // 24000 samples, and the 4 seconds used for the squeak sources make 192000.
        return quill::AudioClip::Create(name, 1, 48000, std::vector<float>(std::size_t(seconds * 48000), 0.25f));
    }
    // For a pointer argument this overload is the more specialised one, so H(menu) gives a handle
    // to the FadeGroup and not to the pointer variable. The overload below takes the references
    // that Obj and AddComponent return.
    template <class T> static quill::Handle<T> H(T* t) { return quill::Handle<T>(t); }
    template <class T> static quill::Handle<T> H(T& t) { return quill::Handle<T>(&t); }

    // Builds the scene and switches the controller on (its start-up reads the store now).
    void Start()
    {
        canvas = &Obj("Canvas", nullptr);
        canvas->AddComponent<quill::Canvas>();
        // Only the parent is off. The templates below it keep their own active flag on, yet stay
        // hidden as long as they hang here.
        quill::SceneObject& templates = Obj("Templates", canvas, false);
        iconTemplate = &ButtonObj("IconItem", &templates, true);
        Obj("icon", &iconTemplate->Object()).AddComponent<quill::Image>();
        iconTemplate->Object().FindChild("icon")->AddComponent<VPulse>();
        phraseTemplate = &ButtonObj("PhraseItem", &templates, true);
        Obj("Text", &phraseTemplate->Object()).AddComponent<quill::Label>();
        squeakTemplate = &ButtonObj("SqueakItem", &templates, true);
        Obj("icon", &squeakTemplate->Object()).AddComponent<quill::Image>();
        squeakTemplate->Object().FindChild("icon")->AddComponent<VPulse>();
        Obj("Text", &squeakTemplate->Object()).AddComponent<quill::Label>();

        quill::SceneObject& menuObj = Obj("MenuScreen", canvas);
        menu = &menuObj.AddComponent<quill::FadeGroup>();
        cheat = &Obj("cheatBtn", &menuObj);
        cheat->AddComponent<quill::Image>();

        quill::SceneObject& chooseObj = Obj("ChooseScreen", canvas, false);
        chooser = &chooseObj.AddComponent<quill::FadeGroup>();
        for (int i = 0; i < 4; ++i)
            modeButtons.push_back(&ButtonObj("ModeButton" + std::to_string(i), &chooseObj, true));

        // Has to come after the canvas and the three templates, which it reads, and before the
        // wiring below, which needs the mode and play pointers it sets.
        BuildPlayScreen();

        quill::SceneObject& shareObj = Obj("SharePanel", canvas);
        sharePanel = &shareObj.AddComponent<quill::FadeGroup>();

        quill::SceneObject& popupObj = Obj("Popup", canvas, false);
        popup = &popupObj.AddComponent<RxPopup>();
        auto label = [&](const std::string& name, const std::string& text) {
            auto& l = Obj(name, &popupObj).AddComponent<quill::Label>();
            l.SetText(text);
            return H(l);
        };
        popup->messageText = label("PopupQuestion", "Open new element for viewing ads?");
        popup->message2Text = label("PopupMessage2", "second");
        popup->okBtn2 = H(ButtonObj("PopupOk2", &popupObj));
        popup->yesText = label("YesText", "YES");
        popup->noText = label("NoText", "NO");
        popup->yesText2 = label("YesText2", "YES");

        // The controller's object stays off while its references are filled in, and is switched on
        // in the last line of Start. Activating it earlier would let Game start with empty
        // handles; a new field therefore belongs before that line.
        quill::SceneObject& root = Obj("Screens", canvas, false);
        game = &root.AddComponent<Game>();
        share = &root.AddComponent<Share>();
        game->rxPopup = H(popup);
        game->gameMode = H(mode);
        game->openItemL = openItemL;
        game->menuFadeGroup = H(menu);
        game->chooseFadeGroup = H(chooser);
        game->gameFadeGroup = H(play);
        game->shareFadeGroup = H(sharePanel);
        game->shareRect = H(shareObj.GetComponent<quill::RectTransform>());
        // Pushed in creation order, so position i in the controller's list is ModeButton i, the
        // same button as modeButtons[i] in the fixture.
        for (auto* b : modeButtons)
            game->btnChooseL.push_back(H(b));
        game->urlMoreGames = "https://example.org/more";
        game->urlPolicy = "https://example.org/policy";
        // Game and GameMode refer to each other, so this half of the link can be closed only now
        // that both exist.
        mode->game = H(game);
        root.SetActive(true);
    }

    void BuildPlayScreen()
    {
        // The screen is created switched off, so GameMode joins an inactive object and all of its
        // fields can be set before the screen is first shown.
        quill::SceneObject& playObj = Obj("PlayScreen", canvas, false);
        play = &playObj.AddComponent<quill::FadeGroup>();
        mode = &playObj.AddComponent<GameMode>();

        quill::SceneObject& record = Obj("RecordPanel", &playObj);
        record.GetComponent<quill::RectTransform>()->SetSizeDelta({ 980, 500 }); // the graph's box
        mode->recordObj = H(record);
        mode->recordBtnImage = H(Obj("RecordButton", &record).AddComponent<quill::Image>());
        mode->tutorText = H(Obj("Hint", &record));
        mode->lineRend = H(Obj("Graph", &record).AddComponent<quill::LineRenderer>());
        mode->pointTrans = H(Obj("Pen", &record));
        mode->spr = { Sprite("record_idle"), Sprite("record_held") };
        quill::SceneObject& micObj = Obj("Microphone", &playObj);
        // Without this the source would try to play as soon as its object becomes active, with no
        // test having asked for it.
        micObj.AddComponent<quill::AudioSource>().SetPlayOnAwake(false);
        mic = &micObj.AddComponent<MicrophoneInput>();
        mode->microphone = H(mic);

        quill::SceneObject& indicatorObj = Obj("LoadIndicator", &playObj);
        auto& spinner = Obj("Spinner", &indicatorObj);
        auto& ring0 = Obj("Ring0", &indicatorObj).AddComponent<quill::Image>();
        auto& ring1 = Obj("Ring1", &indicatorObj).AddComponent<quill::Image>();
        // Switched off before LoadIndicator is added, so the component gets its spinner and rings
        // before its object can first become active.
        indicatorObj.SetActive(false);
        indicator = &indicatorObj.AddComponent<LoadIndicator>();
        indicator->indicatorTrans = H(spinner);
        indicator->circleL = { H(ring0), H(ring1) };
        mode->indicatorScreen = H(indicator);

        quill::SceneObject& result = Obj("ResultPanel", &playObj);
        mode->resultObj = H(result);
        mode->humanAnimalObjM = { H(Obj("Result0", &result)), H(Obj("Result1", &result)) };
        // The picture and the caption both belong to the first result object; the second one stays
        // an empty placeholder.
        mode->animalImage = H(mode->humanAnimalObjM[0]->AddComponent<quill::Image>());
        mode->animalCaption = H(Obj("Caption", mode->humanAnimalObjM[0].Get()).AddComponent<quill::Label>());
        mode->modeTitle = H(Obj("ModeTitle", &playObj).AddComponent<quill::Label>());
        mode->modeTitleL = { "mode_voice_sound", "mode_voice_text" };
        mode->playBtn = H(ButtonObj("PlayResultButton", &result));
        quill::SceneObject& textPanel = Obj("TextPanel", &result);
        mode->animalText = H(Obj("ResultText", &textPanel).AddComponent<quill::Label>());
        mode->restartBtn = H(ButtonObj("RestartButton", &result));
        // Clips, pictures and the two name lists below each have six entries, and entry i carries
        // the number i: result_2, result_animal_2, a2 and ж2 belong together. A mix-up of
        // positions thus shows in a failed comparison.
        for (int i = 0; i < 6; ++i) {
            mode->animalAudioClipL.push_back(Clip("result_" + std::to_string(i)));
            mode->animalSpriteL.push_back(Sprite("result_animal_" + std::to_string(i)));
        }
        mode->enAnimalName = "a0|a1|a2|a3|a4|a5";
        mode->ruAnimalName = "ж0|ж1|ж2|ж3|ж4|ж5";
        // Phrases are separated by a bar, and both languages hold the same number in the same
        // order, so that a position means the same phrase in either.
        mode->enPhrase = "You are a cat|You are a dog|You are a fox";
        mode->ruPhrase = "Ты кот|Ты пёс|Ты лис";

        quill::SceneObject& board = Obj("SoundBoard", &playObj);
        mode->soundModeObj = H(board);
        for (int g = 0; g < 5; ++g) {
            GroupContent content;
            for (int i = 0; i < 6; ++i) {
                // The name holds category and position, so PlaysOf("board_2_4") counts one item's
                // plays: the fifth clip of the third category.
                content.clipL.push_back(Clip("board_" + std::to_string(g) + "_" + std::to_string(i)));
                // With six items this gives false, false, false, true, true, true. The clip, lock
                // and sprite lists and both phrase strings must keep the same length of six.
                content.lockL.push_back(i >= 3);
                content.spriteL.push_back(Sprite("item_" + std::to_string(g) + "_" + std::to_string(i)));
            }
            content.enPhrase = "Hello|Bye|Yes|No|Wow|Oops";
            content.ruPhrase = "Привет|Пока|Да|Нет|Ух|Ой";
            mode->groupContentL.push_back(content);
            quill::SceneObject& panel = Obj("Group" + std::to_string(g), &board);
            // Category 3 is the phrase category, and its panel is the only one that gets an inner
            // List object.
            if (g == 3) Obj("List", &panel);
            mode->groupTransL.push_back(H(panel));
            mode->groupBtnL.push_back(H(ButtonObj("Tab" + std::to_string(g), &board, true)));
            // Gives false for the first tab and true for the other four, one entry for each button
            // pushed above.
            mode->lockCategoryList.push_back(g != 0);
        }
        mode->btnIconTemplate = H(iconTemplate);
        mode->btnPhraseTemplate = H(phraseTemplate);
        mode->bonusTrans = H(Obj("BonusRow", &board));
        // The bonus row has two clips and two pictures only; its lock list and phrases are left as
        // a new GroupContent has them.
        for (int i = 0; i < 2; ++i) {
            mode->bonusGroupContent.clipL.push_back(Clip("bonus_" + std::to_string(i)));
            mode->bonusGroupContent.spriteL.push_back(Sprite("animal_" + std::to_string(i)));
        }

        quill::SceneObject& squeakPanel = Obj("SqueakPanel", &playObj);
        mode->squeakModeObj = H(squeakPanel);
        mode->squeakBtn = H(ButtonObj("SqueakToggle", &squeakPanel));
        mode->squeakBtnSprites = { Sprite("squeak_toggle_off"), Sprite("squeak_toggle_on") };
        auto& slider = Obj("SqueakSlider", &squeakPanel).AddComponent<quill::Slider>();
        slider.minValue = 0.5f;
        slider.maxValue = 2.0f;
        // The callback drops the new value and calls a handler without arguments, so the handler
        // has to get the value from elsewhere. The bag holds the subscription and ends it in
        // TearDown.
        slider.onValueChanged.Subscribe([this](const float&) { mode->SqueakSliderChange(); }).AddTo(bag);
        mode->squeakSlider = H(slider);
        mode->squeakTrans = H(Obj("SqueakList", &squeakPanel));
        mode->btnSqueakTemplate = H(squeakTemplate);
        // Makes a source that stays silent until played, so showing the panel starts nothing by
        // itself. The longer clips leave tests time to act while a sound is still running.
        auto source = [&](const std::string& name, const std::string& clip, bool loop) {
            auto& s = Obj(name, &squeakPanel).AddComponent<quill::AudioSource>();
            s.SetPlayOnAwake(false);
            s.SetClip(Clip(clip, 4.0f));
            s.SetLoop(loop);
            return H(s);
        };
        mode->squeakSound = source("SqueakSound", "squeak", true);
        mode->squeak2Sound = source("SqueakEffect", "squeak_fx", false);
        // Ten items, of which 5 to 9 are lockable; the two phrase strings below must also keep ten
        // entries each.
        for (int s = 0; s < 10; ++s) {
            mode->squeakGroupContent.spriteL.push_back(Sprite("squeak_" + std::to_string(s)));
            mode->squeakGroupContent.lockL.push_back(s >= 5);
        }
        mode->squeakGroupContent.enPhrase = "s0|s1|s2|s3|s4|s5|s6|s7|s8|s9";
        mode->squeakGroupContent.ruPhrase = "п0|п1|п2|п3|п4|п5|п6|п7|п8|п9";
    }

    // ---- driving ----------------------------------------------------------------------------

    void Advance(float seconds) { engine.Advance(seconds, Step); }
    void Frame() { engine.Frame(Step); }
    // Notifies the click subscribers directly, without a pointer or a hit test. A button that is
    // covered or on a hidden screen reacts too, so a test that cares must check visibility itself.
    static void Click(quill::Button* b) { b->onClick.OnNext(); }
    // Reads the lock's own flag, not whether it is visible on screen, so the answer holds while
    // the whole screen is off. The owner must have a child called lock.
    bool LockShown(quill::SceneObject& owner) const { return owner.FindChild("lock")->ActiveSelf(); }
    bool LockShown(quill::Button* b) const { return LockShown(b->Object()); }
    int PlaysOf(const std::string& clip) const
    {
        int n = 0;
        // Counts over the whole log by clip name, adding 0 or 1 for each entry. The fixture does
        // not clear the log between steps, so to count the plays of one action compare the numbers
        // before and after it.
        for (auto& r : quill::AudioSystem::Mixer().PlayLog())
            n += r.clip == clip;
        return n;
    }
    // Menu -> mode choice -> the play screen in mode m, every fade complete.
    void EnterMode(int m)
    {
        // Granted for every mode, so that entering one does not hinge on the answer to a
        // permission request. A test about a refusal has to walk through the screens itself.
        permissions->Grant(Mic);
        game->btnPlay();
        // The first change of screen gets its 32 frames before the mode is chosen, so the choice
        // does not fall into a running fade.
        Advance(0.5f);
        game->btnChoose(m);
        Advance(0.5f);
        EXPECT_TRUE(play->IsActive()) << "mode " << m << " was not entered";
    }
    // From now on the store keeps what it holds and refuses every write.
    static void MakeStoreReadOnly() { quill::ReadOnlyPrefs::FreezeCurrent(); }
    void Finish() { popup->getResult.OnNext(Ads::ShowResult::Finished); } // a video watched to the end

    // Declared first and so destroyed last: the subscriptions and lists below are gone before the
    // engine and its scene.
    quill::Engine engine;
    quill::TestPermissions* permissions = nullptr;
    quill::SubscriptionBag bag;
    std::vector<std::string> toasts, urls;
    // Handed to Game in Start, so a test that wants other values has to change them before that
    // call.
    std::vector<bool> openItemL { true, true, true, false };

    // The pointers from here down are null, and the button list empty, until Start fills them.
    // They do not own anything; the objects belong to the engine's scene.
    quill::SceneObject* canvas = nullptr;
    quill::SceneObject* cheat = nullptr;
    quill::Button *iconTemplate = nullptr, *phraseTemplate = nullptr, *squeakTemplate = nullptr;
    quill::FadeGroup *menu = nullptr, *chooser = nullptr, *play = nullptr, *sharePanel = nullptr;
    std::vector<quill::Button*> modeButtons;
    Game* game = nullptr;
    Share* share = nullptr;
    GameMode* mode = nullptr;
    RxPopup* popup = nullptr;
    LoadIndicator* indicator = nullptr;
    MicrophoneInput* mic = nullptr;
};

} // namespace quilltest
