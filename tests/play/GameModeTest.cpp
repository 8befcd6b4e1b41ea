// The play screen's board, tabs and squeak items on the small screens scene: the player kinds
// and the locks each draws, the offers and what a watched video opens, the built buttons, and
// what leaving the screen drops.
#include "app/ScreensWorld.h"
#include "localization/DLanguage.h"
#include "platform/log/Log.h"

#include <cctype>
#include <map>
#include <optional>

using namespace quill;
using quilltest::ScreensWorld;

namespace {

using GameModeTest = ScreensWorld;

// One kind of player: stored goes into the preferences before the start, and the other fields are
// what the first start has to leave behind. An empty version means that the key has to be absent,
// which is a different result from any stored number.
struct KindCase {
    const char* name;
    std::map<std::string, int> stored;
    bool oldPlayer, oldPlayer2;
    std::vector<std::string> lockedItems; // "G_I" of the board items showing a lock
    std::vector<int> lockedTabs;
    std::vector<int> lockedSqueaks;
    std::optional<int> version;
    bool groupKeys; // "group0".."group4" and "squeak0" written
};

// The names of items 3 to 5 in each of the five groups, 15 in all, or 14 when except names one of
// them. They come group by group and then by item, the order in which the test scans the board, so
// the two vectors can be compared directly.
std::vector<std::string> AllLockable(const std::string& except = "")
{
    std::vector<std::string> out;
    for (int g = 0; g < 5; ++g)
        for (int i = 3; i < 6; ++i) {
            std::string k = std::to_string(g) + "_" + std::to_string(i);
            if (k != except) out.push_back(k);
        }
    return out;
}

// TEST_P needs a fixture that is both a test and a parameter source, so the shared world is joined
// with the interface here.
class PlayerKinds : public ScreensWorld, public ::testing::WithParamInterface<KindCase> { };

TEST_P(PlayerKinds, TheFirstStartSortsThePlayerAndDrawsTheLocksOfThatKind)
{
    const KindCase& c = GetParam();
    // The keys have to be in place before Start, because the test is about what a start makes of
    // them.
    for (auto& [key, value] : c.stored)
        PrefsStore::SetInt(key, value);
    Start();
    EnterMode(2);
    ASSERT_TRUE(mode->Started());
    EXPECT_EQ(mode->isOldPlayer, c.oldPlayer);
    EXPECT_EQ(mode->isOldPlayer2, c.oldPlayer2);

    // The lock is read from the built buttons, not from the flags, so a flag that is set but not
    // drawn still fails the case. Items 0 to 2 are scanned too, which proves that they stay free
    // for each kind.
    std::vector<std::string> items;
    for (int g = 0; g < 5; ++g)
        for (int i = 0; i < 6; ++i)
            if (LockShown(mode->ItemButtons()[size_t(g)][size_t(i)].Get()))
                items.push_back(std::to_string(g) + "_" + std::to_string(i));
    EXPECT_EQ(items, c.lockedItems);
    std::vector<int> tabs, squeaks;
    for (int t = 0; t < 5; ++t)
        if (LockShown(mode->groupBtnL[size_t(t)].Get())) tabs.push_back(t);
    for (int s = 0; s < 10; ++s)
        if (LockShown(mode->SqueakButtons()[size_t(s)].Get())) squeaks.push_back(s);
    EXPECT_EQ(tabs, c.lockedTabs);
    EXPECT_EQ(squeaks, c.lockedSqueaks);
    // HasKey is asked first, so a version that was never written compares as nullopt and cannot
    // pass for a number.
    EXPECT_EQ(
        PrefsStore::HasKey("version") ? std::optional<int>(PrefsStore::GetInt("version")) : std::nullopt, c.version);
    for (const char* key : { "group0", "group1", "group2", "group3", "group4", "squeak0" })
        EXPECT_EQ(PrefsStore::HasKey(key), c.groupKeys) << key;
    // The loop above checks only that the keys exist or not; this reads a value for the last
    // group, which has to be 1.
    if (c.groupKeys) {
        EXPECT_EQ(PrefsStore::GetInt("group4"), 1);
    }
}

INSTANTIATE_TEST_SUITE_P(GameMode, PlayerKinds,
    ::testing::Values(KindCase { "new player", {}, false, false, {}, {}, { 5, 6, 7, 8, 9 }, 2, false },
        KindCase {
            "new player keeps its version", { { "version", 1 } }, false, false, {}, {}, { 5, 6, 7, 8, 9 }, 1, false },
        KindCase { "single sound", { { "sound_1_0", 1 } }, true, false, AllLockable(), {}, { 5, 6, 7, 8, 9 },
            std::nullopt, false },
        KindCase { "single sound with a tab too", { { "sound_0_4", 1 }, { "category_2", 1 } }, true, false,
            AllLockable("0_4"), {}, { 5, 6, 7, 8, 9 }, 1, false }, // the modes see a category player
        KindCase { "category", { { "category_0", 1 } }, false, true, {}, { 1, 2, 3, 4 }, { 5, 6, 7, 8, 9 }, 1, true },
        KindCase { "mode 3 bought", { { "item3", 1 } }, false, true, {}, { 1, 2, 3, 4 }, { 5, 6, 7, 8, 9 }, 1, true },
        KindCase {
            "a squeak item", { { "sound_squeak_6", 1 } }, false, true, {}, { 1, 2, 3, 4 }, { 5, 7, 8, 9 }, 1, true },
        KindCase { "marked new, a squeak item opened since", { { "sound_squeak_5", 1 }, { "version", 2 } }, false,
            false, {}, {}, { 6, 7, 8, 9 }, 2, false },
        KindCase { "marked new, a board item and a tab opened since",
            { { "sound_1_0", 1 }, { "category_2", 1 }, { "version", 2 } }, false, false, {}, {}, { 5, 6, 7, 8, 9 }, 2,
            false },
        KindCase { "marked 1, a squeak item", { { "sound_squeak_5", 1 }, { "version", 1 } }, false, true, {},
            { 1, 2, 3, 4 }, { 6, 7, 8, 9 }, 1, true },
        KindCase { "a tab bought", { { "category_3", 1 } }, false, true, {}, { 1, 2, 4 }, { 5, 6, 7, 8, 9 }, 1, true }),
    [](const auto& p) {
        std::string n = p.param.name;
        for (char& ch : n)
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return n;
    });

TEST_F(GameModeTest, TheFirstStartBuildsNamedButtonsWithIconsAndLabelsInClipOrder)
{
    Start();
    EnterMode(2);
    const auto& items = mode->ItemButtons();
    ASSERT_EQ(items.size(), 5u);
    for (int g = 0; g < 5; ++g) {
        ASSERT_EQ(items[size_t(g)].size(), 6u);
        for (int i = 0; i < 6; ++i) {
            SceneObject& b = items[size_t(g)][size_t(i)]->Object();
            EXPECT_EQ(b.Name(), "Item_" + std::to_string(g) + "_" + std::to_string(i));
            // Group 3 holds text buttons inside a "List" child, while the other groups hold icon
            // buttons directly. The icon is therefore looked up only in the other branch, and
            // group 3 is checked by its caption further down.
            if (g == 3) {
                EXPECT_EQ(b.Parent(), mode->groupTransL[3]->FindChild("List"));
            } else {
                EXPECT_EQ(b.Parent(), mode->groupTransL[size_t(g)].Get());
                EXPECT_EQ(b.FindChild("icon")->GetComponent<Image>()->GetSprite()->Name(),
                    "item_" + std::to_string(g) + "_" + std::to_string(i));
            }
            // The index equals i only if the buttons come first under their parent and in order,
            // so an extra child placed before them fails here.
            EXPECT_EQ(b.SiblingIndex(), i);
        }
    }
    EXPECT_EQ(items[3][4]->Object().FindChild("Text")->GetComponent<Label>()->Text(), "Wow");
    ASSERT_EQ(mode->SqueakButtons().size(), 10u);
    SceneObject& s7 = mode->SqueakButtons()[7]->Object();
    EXPECT_EQ(s7.Name(), "Squeak7");
    EXPECT_EQ(s7.FindChild("Text")->GetComponent<Label>()->Text(), "s7");
    EXPECT_EQ(s7.FindChild("icon")->GetComponent<Image>()->GetSprite()->Name(), "squeak_7");

    // Category 0 is shown first; its tab reads as selected.
    EXPECT_TRUE(mode->groupTransL[0]->ActiveSelf());
    EXPECT_FALSE(mode->groupTransL[1]->ActiveSelf());
    // The selected tab is the one that cannot be pressed; the others stay interactable.
    EXPECT_FALSE(mode->groupBtnL[0]->IsInteractable());
    EXPECT_TRUE(mode->groupBtnL[1]->IsInteractable());
}

TEST_F(GameModeTest, LabelsFollowTheSystemLanguage)
{
    DTools::DLanguage::Set(SystemLanguage::Russian);
    Start();
    EnterMode(2);
    EXPECT_EQ(mode->ItemButtons()[3][0]->Object().FindChild("Text")->GetComponent<Label>()->Text(), "Привет");
    EXPECT_EQ(mode->SqueakButtons()[2]->Object().FindChild("Text")->GetComponent<Label>()->Text(), "п2");
}

TEST_F(GameModeTest, ABoardTapStopsThePreviousSoundAndPlaysItsOwnClip)
{
    Start();
    EnterMode(2);
    Click(mode->ItemButtons()[0][1].Get());
    Frame();
    // The players are found by clip name, here group 0 and item 1. The at call throws if the tap
    // registered none. The pointer is kept across the second tap to see this very player stop.
    VSound* first = VSound::clipsName.at("board_0_1").Get();
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->source->IsPlaying());
    Click(mode->ItemButtons()[4][5].Get()); // a new player: lockable items play too
    Frame();
    EXPECT_FALSE(first->source->IsPlaying());
    EXPECT_EQ(PlaysOf("board_4_5"), 1);
    EXPECT_FALSE(popup->Object().ActiveSelf());
}

// Feedback: the tapped tile's icon throbs while its own player sounds and rests when the next
// tap stops it; a squeak item throbs through its effect's repeated starts.
TEST_F(GameModeTest, ATileAndASqueakItemThrobWhileTheirClipPlays)
{
    PrefsStore::SetInt("item3", 1); // the squeak mode open
    Start();
    EnterMode(2);
    auto pulseOf = [](Button* b) { return b->Object().FindChild("icon")->GetComponent<VPulse>(); };
    Button* cow = mode->ItemButtons()[0][2].Get();
    Button* duck = mode->ItemButtons()[0][3].Get();
    Click(cow);
    Advance(0.1f);
    EXPECT_TRUE(pulseOf(cow)->Pulsing());
    EXPECT_GT(cow->Object().FindChild("icon")->LocalScale().x, 1.0f);
    Click(duck);
    Advance(0.1f);
    EXPECT_FALSE(pulseOf(cow)->Pulsing());
    EXPECT_EQ(cow->Object().FindChild("icon")->LocalScale().x, 1.0f);
    EXPECT_TRUE(pulseOf(duck)->Pulsing());
    Advance(0.6f); // the clip of 0.5 s has ended
    EXPECT_FALSE(pulseOf(duck)->Pulsing());
    EXPECT_EQ(duck->Object().FindChild("icon")->LocalScale().x, 1.0f);

    game->btnBack();
    Advance(0.5f);
    EnterMode(3);
    Button* chick = mode->SqueakButtons()[2].Get(); // four short starts 0.3 s apart
    Click(chick);
    std::vector<bool> frames;
    for (int i = 0; i < int(1.1f / Step); ++i) {
        Frame();
        frames.push_back(pulseOf(chick)->Pulsing());
    }
    EXPECT_TRUE(frames[size_t(0.1f / Step)]);
    EXPECT_FALSE(frames[size_t(0.25f / Step)]); // between two starts
    EXPECT_TRUE(frames[size_t(0.95f / Step)]); // the fourth start
    Click(mode->SqueakButtons()[0].Get());
    Frame();
    EXPECT_FALSE(pulseOf(chick)->Following());
    EXPECT_EQ(chick->Object().FindChild("icon")->LocalScale().x, 1.0f);
}

// The bonus row: built once from its own catalogue, with no locks of its own, each item playing
// its clip (the element's cover, not these items, keeps it closed).
TEST_F(GameModeTest, TheBonusRowPlaysItsOwnClipsWithoutLocks)
{
    Start();
    EnterMode(2);
    ASSERT_EQ(mode->BonusButtons().size(), 2u);
    Button* second = mode->BonusButtons()[1].Get();
    EXPECT_EQ(second->Object().Name(), "Bonus1");
    EXPECT_EQ(second->Object().Parent(), mode->bonusTrans.Get());
    EXPECT_FALSE(LockShown(second));
    EXPECT_EQ(second->Object().FindChild("icon")->GetComponent<Image>()->GetSprite()->Name(), "animal_1");
    Click(second);
    Advance(0.1f);
    EXPECT_EQ(PlaysOf("bonus_1"), 1);
    EXPECT_TRUE(second->Object().FindChild("icon")->GetComponent<VPulse>()->Pulsing());
    game->btnBack();
    Advance(0.5f);
    EnterMode(2);
    EXPECT_EQ(mode->BonusButtons().size(), 2u); // never rebuilt
}

TEST_F(GameModeTest, ALockedItemIsOfferedAndAWatchedVideoOpensItForTheNextTap)
{
    // One bought sound locks items 3 to 5 of the groups, so 2_4 is locked while 0_1, tapped first,
    // still plays.
    PrefsStore::SetInt("sound_1_0", 1); // a single-sound player
    Start();
    EnterMode(2);
    Click(mode->ItemButtons()[0][1].Get());
    Button* locked = mode->ItemButtons()[2][4].Get();
    ASSERT_TRUE(LockShown(locked));
    Click(locked);
    Frame();
    EXPECT_FALSE(VSound::clipsName.at("board_0_1")->source->IsPlaying()); // stopped, though locked
    EXPECT_TRUE(popup->Object().ActiveSelf());
    EXPECT_EQ(PlaysOf("board_2_4"), 0);

    // The reward writes the key and removes the lock but starts no sound: the play count stays 0
    // until the item is tapped again.
    Finish();
    EXPECT_FALSE(popup->Object().ActiveSelf());
    EXPECT_EQ(PrefsStore::GetInt("sound_2_4"), 1);
    EXPECT_FALSE(LockShown(locked));
    EXPECT_EQ(PlaysOf("board_2_4"), 0);
    Click(locked);
    EXPECT_EQ(PlaysOf("board_2_4"), 1);
    EXPECT_FALSE(popup->Object().ActiveSelf());
}

TEST_F(GameModeTest, ALockedTabIsOfferedAndTheChosenCategorySurvivesLeaving)
{
    PrefsStore::SetInt("category_0", 1); // a category player
    Start();
    EnterMode(2);
    Click(mode->groupBtnL[2].Get());
    EXPECT_TRUE(popup->Object().ActiveSelf());
    EXPECT_TRUE(mode->groupTransL[0]->ActiveSelf()); // not opened by the offer
    Finish();
    EXPECT_EQ(PrefsStore::GetInt("category_2"), 1);
    // Tab 3 is still locked, so the video opened the offered tab and not the whole row. Opening
    // does not select it either; that takes the second click.
    EXPECT_FALSE(LockShown(mode->groupBtnL[2].Get()));
    EXPECT_TRUE(LockShown(mode->groupBtnL[3].Get()));
    Click(mode->groupBtnL[2].Get());
    EXPECT_TRUE(mode->groupTransL[2]->ActiveSelf());
    EXPECT_FALSE(mode->groupTransL[0]->ActiveSelf());

    game->btnBack();
    Advance(0.5f);
    EnterMode(2);
    // Category 0 is the one shown on a first start, so finding category 2 here means that the
    // choice was kept and not reset on entering.
    EXPECT_TRUE(mode->groupTransL[2]->ActiveSelf());
    EXPECT_FALSE(mode->groupBtnL[2]->IsInteractable());
    EXPECT_TRUE(mode->groupBtnL[0]->IsInteractable());
}

TEST_F(GameModeTest, LeavingWithThePopupOpenHidesItAndALaterVideoOpensNothing)
{
    Start();
    EnterMode(3);
    // Squeak item 6 is among those locked for a new player, so this click brings the offer that is
    // still open when the screen is left.
    Click(mode->SqueakButtons()[6].Get());
    ASSERT_TRUE(popup->Object().ActiveSelf());
    game->btnBack();
    Advance(0.5f);
    EXPECT_FALSE(play->IsActive());
    EXPECT_FALSE(popup->Object().ActiveSelf());
    // The result arrives after the screen has gone. The missing key shows that leaving dropped the
    // wait and did not just hide the popup.
    Finish();
    EXPECT_FALSE(PrefsStore::HasKey("sound_squeak_6"));
}

// One video opens only the thing offered last: a mode's wait kept after a closed popup does
// not also fire for a later board item, tab, squeak item or lockable element.
TEST_F(GameModeTest, AVideoWatchedForOneThingOpensThatThingAlone)
{
    PrefsStore::SetInt("sound_squeak_0", 1); // a new player who bought a squeak item: a category player now
    Start();
    game->btnPlay();
    Advance(0.5f);
    game->btnChoose(3); // mode 3 is locked for a category player
    ASSERT_TRUE(popup->Object().ActiveSelf());
    popup->OnClosePopupButton(); // no result: the mode's wait stays

    game->btnChoose(2);
    Advance(0.5f);
    Click(mode->groupBtnL[1].Get());
    ASSERT_TRUE(popup->Object().ActiveSelf());
    Finish();
    EXPECT_EQ(PrefsStore::GetInt("category_1"), 1);
    // Two waits were pending when the video ended, mode 3 and tab 1. Only the later offer may be
    // paid out, so both the stored key and the flag of mode 3 have to be untouched.
    EXPECT_FALSE(PrefsStore::HasKey("item3"));
    EXPECT_FALSE(game->openItemL[3]);

    // And the other way round: the board's pending wait does not open a mode offered later.
    Click(mode->groupBtnL[2].Get());
    // Closing sends no result, so the wait for tab 2 is still there when mode 3 is offered next.
    popup->OnClosePopupButton();
    game->btnBack();
    Advance(0.5f);
    game->btnPlay();
    Advance(0.5f);
    game->btnChoose(3);
    Finish();
    EXPECT_EQ(PrefsStore::GetInt("item3"), 1);
    EXPECT_FALSE(PrefsStore::HasKey("category_2"));
}

TEST_F(GameModeTest, SwitchingOffStopsAndDestroysTheBoardsPlayersButTheClick)
{
    Start();
    EnterMode(2);
    Click(mode->ItemButtons()[1][2].Get());
    Frame();
    // Finding the player first proves that it existed, so the null after leaving means it was
    // destroyed and not that it was never made.
    ASSERT_NE(engine.Find("board_1_2"), nullptr);
    game->btnBack();
    Advance(0.5f);
    EXPECT_EQ(engine.Find("board_1_2"), nullptr);
    EXPECT_NE(engine.Find("click"), nullptr);
}

} // namespace
