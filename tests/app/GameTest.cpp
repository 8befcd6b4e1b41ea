// The screen flow controller on a small screens scene: old players and mode locks, the
// microphone permission, locked modes and the popup, screen changes and the back key during
// fades, the hidden unlock, the settings buttons, and the share and save names.
#include "ScreensWorld.h"
#include "platform/log/Log.h"
#include "platform/ui/PointerEvents.h"

#include <cctype>
#include <map>
#include <optional>

using namespace quill;
using quilltest::ScreensWorld;

namespace {

using GameTest = ScreensWorld;

// Drives the screen flow through the same calls that the buttons make and checks the screens,
// locks, stored values and log lines that follow. Start-up reads the store, so values that should
// affect it are written before Start. Screen changes are fades, so the tests advance time by half
// a second, longer than a fade, before checking the final screen, and by less to look inside one.
// The table of old player kinds runs first; the other tests share the plain fixture.
struct ModeLockCase {
    const char* name;
    std::map<std::string, int> stored;
    bool oldPlayer2;
    // No value means that the key must be absent, which GetInt alone could not tell from a stored
    // 0.
    std::optional<int> version; // after start-up
    std::vector<bool> locks; // ModeButton0..3
};

class ModeLocks : public ScreensWorld, public ::testing::WithParamInterface<ModeLockCase> { };

TEST_P(ModeLocks, OldPlayerKindsDecideWhichModeButtonsShowALock)
{
    const ModeLockCase& c = GetParam();
    for (auto& [key, value] : c.stored)
        PrefsStore::SetInt(key, value);
    Start();
    EXPECT_EQ(game->isOldPlayer2, c.oldPlayer2);
    // HasKey comes first so that a version that was never written is compared as missing and not
    // as a default number.
    EXPECT_EQ(
        PrefsStore::HasKey("version") ? std::optional<int>(PrefsStore::GetInt("version")) : std::nullopt, c.version);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(LockShown(modeButtons[size_t(i)]), c.locks[size_t(i)]) << "ModeButton" << i;
}

// Without a stored version, item3, a known category tab or a squeak item set to exactly 1 marks an
// old player, and version 1 is written. A stored version of 2 means a new player whatever was
// opened since, while 1 and 7 are kept and still count as old. Only mode 3 gets a lock, and only
// for an old player who has not bought it: category_2 = 1 shows the lock, item3 = 1 does not.
INSTANTIATE_TEST_SUITE_P(Game, ModeLocks,
    ::testing::Values(ModeLockCase { "fresh install", {}, false, std::nullopt, { false, false, false, false } },
        ModeLockCase { "a board item only, not looked at here", { { "sound_1_0", 1 } }, false, std::nullopt,
            { false, false, false, false } },
        ModeLockCase { "mode 3 bought", { { "item3", 1 } }, true, 1, { false, false, false, false } },
        ModeLockCase { "a category tab", { { "category_2", 1 } }, true, 1, { false, false, false, true } },
        ModeLockCase { "a squeak item", { { "sound_squeak_9", 1 } }, true, 1, { false, false, false, true } },
        ModeLockCase {
            "a tab beyond the tabs", { { "category_5", 1 } }, false, std::nullopt, { false, false, false, false } },
        ModeLockCase { "2 is not 1", { { "category_1", 2 } }, false, std::nullopt, { false, false, false, false } },
        ModeLockCase { "marked new, a squeak item opened since", { { "sound_squeak_5", 1 }, { "version", 2 } }, false,
            2, { false, false, false, false } },
        ModeLockCase { "marked new, a tab and mode 3 opened since",
            { { "category_1", 1 }, { "item3", 1 }, { "version", 2 } }, false, 2, { false, false, false, false } },
        ModeLockCase { "marked 1, a squeak item", { { "sound_squeak_5", 1 }, { "version", 1 } }, true, 1,
            { false, false, false, true } },
        ModeLockCase {
            "version kept", { { "category_0", 1 }, { "version", 7 } }, true, 7, { false, false, false, true } }),
    [](const auto& p) {
        std::string n = p.param.name;
        // GoogleTest names allow only letters, digits and underscores. Names that differ only in
        // other characters would become the same, so the case names must stay distinct after this.
        for (char& ch : n)
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return n;
    });

TEST_F(GameTest, StartUpRaisesOpenModesFromTheStoreKeepsTheScreenAwakeAndRegistersItself)
{
    // Start-up only raises entries: mode 0 opens through its stored 1, mode 1 stays open with
    // nothing stored, and mode 2 stays closed because 3 is not 1.
    openItemL = { false, true, false, false };
    PrefsStore::SetInt("item0", 1);
    PrefsStore::SetInt("item2", 3); // only 1 opens
    Start();
    EXPECT_EQ(Game::instance.Get(), game);
    EXPECT_EQ(game->openItemL, (std::vector<bool> { true, true, false, false }));
    EXPECT_EQ(Device::SleepTimeoutSetting(), SleepTimeout::NeverSleep);
}

TEST_F(GameTest, ARecordingModeAsksForTheMicrophoneFirstAndATapAfterTheGrantEntersIt)
{
    Start();
    game->btnPlay();
    Advance(0.5f);
    LogCapture log;
    game->btnChoose(0);
    // The choice is remembered even though the mode is not entered; the mode screen stays up while
    // the request is pending.
    EXPECT_EQ(game->choose, 0);
    EXPECT_EQ(log.Errors(), (std::vector<std::string> { "RequestUserPermission" }));
    EXPECT_EQ(permissions->Requests(), (std::vector<std::string> { Mic }));
    Advance(0.5f);
    EXPECT_TRUE(chooser->IsActive());
    EXPECT_FALSE(play->IsActive());

    ASSERT_TRUE(permissions->AnswerNext(true));
    Frame();
    EXPECT_FALSE(play->IsActive()); // the answer alone enters nothing
    game->btnChoose(0);
    Advance(0.5f);
    EXPECT_TRUE(play->IsActive());
    EXPECT_FALSE(chooser->IsActive());
}

TEST_F(GameTest, TheBoardAndTheSqueakPlayerNeverAskForThePermission)
{
    Start();
    // Going back from either mode ends at the menu, so each round can begin with btnPlay again.
    for (int m : { 2, 3 }) {
        game->btnPlay();
        Advance(0.5f);
        game->btnChoose(m);
        Advance(0.5f);
        EXPECT_TRUE(play->IsActive()) << m;
        game->btnBack();
        Advance(0.5f);
    }
    EXPECT_TRUE(permissions->Requests().empty());
}

TEST_F(GameTest, ALockedModeIsOfferedAndAWatchedVideoOpensItWithoutEnteringIt)
{
    PrefsStore::SetInt("category_1", 1); // a category player: mode 3 is locked for them
    Start();
    game->btnPlay();
    Advance(0.5f);
    ASSERT_TRUE(LockShown(modeButtons[3]));
    game->btnChoose(3);
    EXPECT_TRUE(popup->Object().ActiveSelf());
    EXPECT_EQ(popup->messageText->Text(), "Open new element for viewing ads?");

    // The finished video stores item3 and opens the mode, so it stays open after a restart. The
    // player remains on the mode choice and has to tap again to enter.
    Finish();
    EXPECT_FALSE(popup->Object().ActiveSelf());
    EXPECT_EQ(PrefsStore::GetInt("item3"), 1);
    EXPECT_TRUE(game->openItemL[3]);
    EXPECT_FALSE(LockShown(modeButtons[3]));
    Advance(0.5f);
    EXPECT_TRUE(chooser->IsActive());
    EXPECT_FALSE(play->IsActive());

    Finish(); // the wait took its one result
    game->btnChoose(3);
    Advance(0.5f);
    EXPECT_TRUE(play->IsActive());
}

TEST_F(GameTest, AFreshInstallEntersTheSqueakPlayerWithoutAPopup)
{
    Start();
    EnterMode(3);
    EXPECT_FALSE(popup->Object().ActiveSelf());
    EXPECT_TRUE(play->IsActive());
    // A new player gets in because no lock applies, not because the mode was bought, so nothing is
    // stored.
    EXPECT_FALSE(PrefsStore::HasKey("item3"));
}

TEST_F(GameTest, ScreensCrossFadeAndTheHiddenOneSwitchesOffWhenItsFadeEnds)
{
    Start();
    game->btnPlay();
    EXPECT_TRUE(chooser->IsActive());
    // The incoming screen is active from the start at alpha 0, while the outgoing one stays active
    // until its fade ends. At 0.15 s both are on; by 0.35 s only the new one is.
    EXPECT_EQ(chooser->Alpha(), 0.0f);
    Advance(0.15f);
    EXPECT_GT(chooser->Alpha(), 0.0f);
    EXPECT_LT(chooser->Alpha(), 1.0f);
    EXPECT_TRUE(menu->IsActive());
    Advance(0.2f);
    EXPECT_EQ(chooser->Alpha(), 1.0f);
    EXPECT_EQ(menu->Alpha(), 0.0f);
    EXPECT_FALSE(menu->IsActive());

    // The third argument picks the kind of change: 0 swaps the screens at once, with no time
    // advanced before the checks, while 5 leaves both as they were.
    game->changeScreen(menu, chooser, 0); // instant
    EXPECT_TRUE(menu->IsActive());
    EXPECT_EQ(menu->Alpha(), 1.0f);
    EXPECT_FALSE(chooser->IsActive());
    game->changeScreen(chooser, menu, 5); // changes nothing
    EXPECT_TRUE(menu->IsActive());
    EXPECT_FALSE(chooser->IsActive());
}

TEST_F(GameTest, TurningBackDuringAFadeKeepsTheScreenThatIsComingIn)
{
    Start();
    game->btnPlay();
    Advance(0.1f);
    // The menu is asked for again while its own fade-out is still running. If the end of that
    // older fade were still acted on, it would switch off the screen that is coming in.
    game->btnBack2(); // back before the menu's fade-out ended
    Advance(0.5f);
    EXPECT_TRUE(menu->IsActive());
    EXPECT_EQ(menu->Alpha(), 1.0f);
    EXPECT_FALSE(chooser->IsActive());
}

TEST_F(GameTest, TheBackKeyActsOnlyOnAScreenThatHasFinishedFadingIn)
{
    Start();
    game->btnPlay();
    Advance(0.1f);
    Input::QueueBack();
    Frame();
    Advance(0.5f);
    EXPECT_TRUE(chooser->IsActive()); // ignored while the mode choice faded in and the menu out
    EXPECT_FALSE(menu->IsActive());
    EXPECT_FALSE(Device::QuitRequested());

    // Start-up has already read the store, so the old player flag is set by hand as well; together
    // they make mode 3 locked and bring up the popup.
    PrefsStore::SetInt("category_1", 1);
    game->isOldPlayer2 = true;
    game->btnChoose(3);
    ASSERT_TRUE(popup->Object().ActiveSelf());
    // One press does two things here: it closes the popup and also leaves the mode choice for the
    // menu.
    Input::QueueBack();
    Frame();
    EXPECT_FALSE(popup->Object().ActiveSelf());
    Advance(0.5f);
    EXPECT_TRUE(menu->IsActive());
    EXPECT_FALSE(chooser->IsActive());

    EnterMode(2);
    ASSERT_TRUE(play->IsActive());
    Input::QueueBack();
    Frame();
    Advance(0.5f);
    EXPECT_TRUE(menu->IsActive()); // the play screen goes back to the menu
    EXPECT_FALSE(chooser->IsActive());
    EXPECT_FALSE(play->IsActive());
    EXPECT_FALSE(Device::QuitRequested());

    // The menu has nothing to go back to, so the key now asks the application to quit.
    Input::QueueBack();
    Frame();
    EXPECT_TRUE(Device::QuitRequested());
}

TEST_F(GameTest, TheHiddenUnlockOpensEveryModeAfterAFiveSecondHoldAndStoresNothing)
{
    PrefsStore::SetInt("category_1", 1);
    Start();
    auto& events = PointerEvents::For(*cheat);
    events.down.OnNext({});
    Advance(4.9f);
    // Released 0.1 s short of five seconds. The extra second takes the time since the press to 5.9
    // s, so a timer that ran on after the release would show up here.
    events.up.OnNext({});
    Advance(1.0f);
    EXPECT_FALSE(game->openItemL[3]);

    events.down.OnNext({});
    Advance(5.05f);
    EXPECT_EQ(game->openItemL, (std::vector<bool> { true, true, true, true }));
    // The unlock lasts for this run only: with no item stored, the next start-up decides the locks
    // afresh.
    EXPECT_FALSE(PrefsStore::HasKey("item3"));
    EXPECT_TRUE(LockShown(modeButtons[3])); // not refreshed
}

TEST_F(GameTest, SettingsButtonsFlipAndStoreAndLinkButtonsOpenTheirLinksWithoutAClick)
{
    Start();
    game->btnSound();
    // The default of -1 tells a stored 0 from a key that was never written.
    EXPECT_EQ(PrefsStore::GetInt("SoundEnabled", -1), 0);
    game->btnSound();
    EXPECT_EQ(PrefsStore::GetInt("SoundEnabled", -1), 1);
    game->btnVibro();
    EXPECT_EQ(PrefsStore::GetInt("VibrationEnabled", -1), 0);
    // Three settings taps make three clicks, including those made while sound is being switched
    // off or on. The count must stay at 3 after the link buttons.
    EXPECT_EQ(PlaysOf("click"), 3);

    game->btnMoreGames();
    game->btnPolicy();
    EXPECT_EQ(urls, (std::vector<std::string> { "https://example.org/more", "https://example.org/policy" }));
    EXPECT_EQ(PlaysOf("click"), 3);
}

TEST_F(GameTest, ShareAndSaveFileNames)
{
    // The expected names fit the seconds times 1000 written as text with the decimal point
    // dropped: 12.25 gives 12250, and 0.0625 gives 62.5 and so 625.
    const std::pair<float, const char*> shareCases[] = {
        { 0.0f, "img_0" },
        { 1.5f, "img_1500" },
        { 12.25f, "img_12250" },
        { 0.0625f, "img_625" },
        { 12.3456f, "img_12345601" }, // the shortest text that reads back as the same float
        { 100.0001f, "img_1000001" },
    };
    for (auto [seconds, name] : shareCases)
        EXPECT_EQ(Game::ShareFileName(seconds), name) << seconds;
    // Month, day and time parts are padded to two digits, and underscores stand between the time
    // parts, since a colon is not allowed in file names on some systems.
    EXPECT_EQ(Game::SaveFileName(2024, 3, 5, 17, 4, 9), "img_2024-03-05 17_04_09.png");
    EXPECT_EQ(Game::SaveFileName(1999, 12, 31, 0, 0, 0), "img_1999-12-31 00_00_00.png");
}

TEST_F(GameTest, SharingHidesTheSharePanelForTwoFrames)
{
    Start();
    LogCapture log;
    game->btnShare();
    EXPECT_EQ(sharePanel->Alpha(), 0.0f);
    EXPECT_TRUE(log.Contains("Share with image")); // no Android here: the bridge says so
    // The panel must still be hidden after one frame and come back on the second. Saving follows
    // the same course below, and both are checked because each button starts it separately.
    Frame();
    EXPECT_EQ(sharePanel->Alpha(), 0.0f);
    Frame();
    EXPECT_EQ(sharePanel->Alpha(), 1.0f);

    game->btnSaveImage();
    EXPECT_EQ(sharePanel->Alpha(), 0.0f);
    EXPECT_TRUE(log.Contains("Save image"));
    engine.RunFrames(2, Step);
    EXPECT_EQ(sharePanel->Alpha(), 1.0f);
    EXPECT_EQ(Share::shareRectSource(), game->shareRect.Get());
}

} // namespace
