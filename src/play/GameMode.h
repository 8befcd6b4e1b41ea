// The play screen: the sound board built from a catalogue of categories with its tabs, the
// voice scan (record button, graph, loading indicator, result), the squeak player, and the
// locks of every board item, tab and squeak item with their unlock keys.
//
// Sections of GameMode.cpp: registration; switch-on and switch-off; first start and the
// old-player check; board, tabs and offers; voice scan; squeak player.
#pragma once

#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSource.h"
#include "platform/math/Vec.h"
#include "platform/reactive/ReactiveValue.h"
#include "platform/scene/Component.h"
#include "platform/tween/Tween.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"
#include "platform/ui/LineRenderer.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Sprite.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class Game;
class LoadIndicator;
class MicrophoneInput;

// One category of the board: item i plays clipL[i], shows spriteL[i] (icon categories) or the
// i-th label (phrase category), and can be locked when lockL[i] is true.
struct GroupContent {
    std::vector<quill::AudioClipPtr> clipL;
    std::vector<bool> lockL;
    std::vector<std::shared_ptr<const quill::Sprite>> spriteL;
    std::string enPhrase; // labels separated by "|"
    std::string ruPhrase;
};

// The last points of the voice scan's pen, oldest first.
struct PathLine {
    std::vector<quill::Vec3> v3List;
};

class GameMode : public quill::Component {
public:
    static constexpr int PHRASE_CATEGORY = 3;
    static constexpr int GRAPH_POINTS = 50;
    static constexpr float SAMPLE_INTERVAL = 0.05f;
    static constexpr float RESULT_DELAY = 2.0f;

    quill::Handle<Game> game;
    quill::Handle<MicrophoneInput> microphone;
    quill::Handle<quill::Image> recordBtnImage;
    quill::Handle<quill::SceneObject> tutorText;
    quill::Handle<quill::Button> restartBtn;
    quill::Handle<quill::Button> playBtn;
    quill::Handle<quill::SceneObject> recordObj;
    quill::Handle<quill::LineRenderer> lineRend;
    PathLine pathLine;
    quill::Handle<quill::SceneObject> pointTrans;
    std::vector<quill::Handle<quill::SceneObject>> humanAnimalObjM; // result object 0 (mode 0), 1 (mode 1)
    quill::Handle<LoadIndicator> indicatorScreen;
    quill::Handle<quill::SceneObject> resultObj;
    std::vector<quill::AudioClipPtr> animalAudioClipL;
    quill::Handle<quill::Label> animalText;
    quill::Handle<quill::SceneObject> soundModeObj;
    std::string ruPhrase, enPhrase;
    std::vector<std::string> phraseL;
    int numGroup = 0;
    std::vector<GroupContent> groupContentL;
    std::vector<quill::Handle<quill::SceneObject>> groupTransL;
    quill::Handle<quill::Button> btnIconTemplate;
    quill::Handle<quill::Button> btnPhraseTemplate;
    std::vector<quill::Handle<quill::Button>> groupBtnL;
    quill::SubscriptionBag dis;
    quill::SubscriptionBag disBtn;
    quill::SubscriptionBag adsDisposible;
    quill::SubscriptionBag disSqueak;
    quill::Tween tween;
    float timer = 0;
    float max = 0;
    quill::Handle<quill::SceneObject> squeakModeObj;
    quill::Handle<quill::SceneObject> squeakTrans;
    quill::Handle<quill::Button> btnSqueakTemplate;
    quill::Handle<quill::AudioSource> squeakSound, squeak2Sound;
    quill::Handle<quill::Button> squeakBtn;
    std::vector<std::shared_ptr<const quill::Sprite>> squeakBtnSprites; // 0 off, 1 on
    quill::Handle<quill::Slider> squeakSlider;
    GroupContent squeakGroupContent;
    quill::BoolReactive isSqueak;
    quill::FloatReactive squeakValue;
    std::vector<std::shared_ptr<const quill::Sprite>> spr; // the record button: 0 idle, 1 held
    bool isOldPlayer = false;
    bool isOldPlayer2 = false;
    std::vector<bool> lockCategoryList;

    // The answer of the sound scan (mode 0): the drawn result clip also picks its picture and its
    // caption ("You sound like a goat!"), one of each per entry of animalAudioClipL.
    quill::Handle<quill::Image> animalImage;
    std::vector<std::shared_ptr<const quill::Sprite>> animalSpriteL;
    quill::Handle<quill::Label> animalCaption;
    std::string ruAnimalName, enAnimalName; // captions separated by "|"
    // The play screen's title: the dictionary key of each mode's name; none or "" shows no title.
    quill::Handle<quill::Label> modeTitle;
    std::vector<std::string> modeTitleL;
    // The bonus row that the board's lockable element guards: its clips and icons (the element's
    // own cover hides the row until it is open, so these items have no locks of their own).
    GroupContent bonusGroupContent;
    quill::Handle<quill::SceneObject> bonusTrans;

    // Board and tabs
    void btnGroup(int ii); // shows category ii; its tab reads as selected
    void BtnClickAndLock(quill::Button* btn2, int jj, int ii);
    void CheckOldPlayer();
    // "version" = 2: this app's first start found a new player and marked the store so; that
    // player stays new in both old-player checks, whatever was opened with videos since.
    static bool MarkedNewPlayer();
    // Stores 1 under an unlock key after a watched video. False when the store did not take it:
    // then one error line and the toast "unlock_not_saved", and the thing stays locked.
    static bool StoreUnlock(const std::string& key);

    // Voice scan
    void btnDown();
    void btnUp();
    void SamplerTick();

    // Squeak player
    void btnSqueak();
    void SqueakSliderChange();
    void SqueakPlay(int num);
    void SqueakClick(int s);

    // What the first start made, for the checks that drive it.
    const std::vector<std::vector<quill::Handle<quill::Button>>>& ItemButtons() const { return _itemButtons; }
    const std::vector<quill::Handle<quill::Button>>& SqueakButtons() const { return _squeakButtons; }
    const std::vector<quill::Handle<quill::Button>>& BonusButtons() const { return _bonusButtons; }
    int ResultClipIndex() const { return _resultClip; }
    bool Started() const { return _started; }

protected:
    void OnEnable() override; // each switch-on
    void OnFirstFrame() override; // the first start
    void OnDisable() override; // each switch-off

private:
    void FirstStart();
    void PrepareVoiceScan();
    void ResetVoiceScan();
    void ShowScanResult();
    void ShowModeTitle(int mode);
    void ShowResultAnswer();
    void BuildBonusRow();
    // Plays clip from the pool and lets the button's pulse follow the player.
    void PlayWithPulse(const quill::AudioClipPtr& clip, quill::SceneObject* button);
    void UpdateItemLock(quill::SceneObject* button, int jj, int ii);
    void UpdateTabLock(int c);
    void UpdateSqueakLock(int s);
    void TabClick(int c);
    // Offers a locked thing for a video; a watched one stores 1 under key and runs opened.
    void Offer(const std::string& key, std::function<void()> opened);
    bool IsLanguageRussian() const;

    bool _started = false;
    int _altCounter = 0; // the zig-zag's sign alternation, carried from tick to tick
    int _resultClip = 0;
    std::vector<std::vector<quill::Handle<quill::Button>>> _itemButtons; // [category][item]
    std::vector<quill::Handle<quill::Button>> _squeakButtons;
    std::vector<quill::Handle<quill::Button>> _bonusButtons;
    quill::Handle<quill::SceneObject> _squeakPlaying; // the squeak item whose effect runs
    quill::SubscriptionBag _squeakValues; // the squeak player's two values, for the component's life
};
