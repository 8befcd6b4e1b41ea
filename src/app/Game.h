// The screen flow controller: menu, mode choice, play screen and share panel, the open modes
// and their locks, the microphone permission before a mode that records, screen changes with
// interstitial pacing, the back key, the hidden unlock, and sharing or saving a screenshot.
//
// Sections of Game.cpp: registration; start-up and the old-player check; buttons; mode choice;
// changeScreen; back key; share and save.
#pragma once

#include "platform/reactive/Subscription.h"
#include "platform/scene/Component.h"
#include "platform/ui/Button.h"
#include "platform/ui/FadeGroup.h"
#include "platform/ui/RectTransform.h"

#include <string>
#include <vector>

class GameMode;
class RxPopup;

class Game : public quill::Component {
public:
    static constexpr const char* RECORD_AUDIO = "android.permission.RECORD_AUDIO";
    static constexpr float FADE_TIME = 0.3f;
    static constexpr float CHEAT_HOLD = 5.0f;

    static inline quill::Handle<Game> instance; // the live controller

    quill::Handle<RxPopup> rxPopup;
    quill::Handle<quill::Component> preferences; // configured; the controller's own steps do not use it
    quill::Handle<GameMode> gameMode;
    std::vector<bool> openItemL; // per mode: open
    quill::Handle<quill::FadeGroup> menuFadeGroup;
    quill::Handle<quill::FadeGroup> chooseFadeGroup;
    quill::Handle<quill::FadeGroup> gameFadeGroup;
    quill::Handle<quill::FadeGroup> shareFadeGroup;
    quill::Handle<quill::RectTransform> shareRect;
    std::vector<quill::Handle<quill::Button>> btnChooseL;
    int choose = 0;
    std::string urlMoreGames;
    std::string urlPolicy;
    quill::SubscriptionBag adsDisposible; // the pending wait for a mode unlock
    bool isOldPlayer2 = false;

    void btnPlay();
    void btnChoose(int num);
    void btnBack();
    void btnBack2();
    void btnMoreGames();
    void btnPolicy();
    void btnSound();
    void btnVibro();
    void btnShare();
    void btnSaveImage();
    void showChoose();
    void changeScreen(quill::FadeGroup* show, quill::FadeGroup* hide, int mode);
    void deletePrefs();

    // Drops every pending unlock wait (the modes' and the play screen's), so one video opens
    // only the thing offered last.
    void ClearUnlockWaits();

    // The share and save file names for a play time in seconds and a local date and time.
    static std::string ShareFileName(float playSeconds);
    static std::string SaveFileName(int year, int month, int day, int hour, int minute, int second);

protected:
    void OnCreate() override;
    void OnFirstFrame() override;
    void OnFrame() override;
    void OnDestroy() override;

private:
    void LoadOpenModes();
    void CheckOldPlayer();
    void SubscribeHiddenUnlock();
    void HidePopup();
    void FadeShareAround(const std::function<void()>& capture);

    quill::SubscriptionBag _cheatBag; // the running 5 s hold of the hidden unlock
};
