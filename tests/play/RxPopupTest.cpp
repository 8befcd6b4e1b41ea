// The unlock popup's texts by language and question, its buttons without a video, and the
// lockable element: its stored state, its offer, its overlay order, and that one video opens
// only the thing offered last.
#include "app/ScreensWorld.h"
#include "localization/DLanguage.h"
#include "play/Rubbish.h"

using namespace quill;
using quilltest::ScreensWorld;

namespace {

// One row of the popup test: a device language, the init calls to make, and the texts and
// visibility expected after the last of them. Several calls in one row show what an earlier init
// leaves behind.
struct InitCase {
    const char* name;
    SystemLanguage language;
    std::vector<int> nums; // init calls in order
    const char* question;
    const char *yes, *no, *yes2;
    bool secondShown; // message2Text and okBtn2
};

class PopupInit : public ScreensWorld, public ::testing::WithParamInterface<InitCase> { };

TEST_P(PopupInit, TextsByLanguageAndQuestion)
{
    const InitCase& c = GetParam();
    DTools::DLanguage::Set(c.language);
    Start();
    // Set beforehand so that the check below proves init clears the flag; starting from false, it
    // would pass even if init ignored it.
    popup->isPressedOk2Btn = true;
    for (int num : c.nums)
        popup->init(num, 0);
    EXPECT_TRUE(popup->Object().ActiveSelf());
    EXPECT_FALSE(popup->isPressedOk2Btn.Value());
    EXPECT_EQ(popup->messageText->Text(), c.question);
    EXPECT_EQ(popup->yesText->Text(), c.yes);
    EXPECT_EQ(popup->noText->Text(), c.no);
    EXPECT_EQ(popup->yesText2->Text(), c.yes2);
    EXPECT_TRUE(popup->messageText->Object().ActiveSelf());
    EXPECT_EQ(popup->message2Text->Object().ActiveSelf(), c.secondShown);
    EXPECT_EQ(popup->okBtn2->Object().ActiveSelf(), c.secondShown);
}

const char* const OneEn = "Open new element for viewing ads?"; // the configured text
const char* const SeveralEn = "Open new elements for viewing ads?";
const char* const OneRu = "Открыть новый элемент за просмотр рекламы?";
const char* const SeveralRu = "Открыть новые элементы за просмотр рекламы?";

// Codes 0 and 3 hide the second message and button; 1 and 2 show them. In English, 0 leaves the
// question as it stands, so 3 followed by 0 still reads "elements". German falls back to the
// English texts. In Russian, 0 and 3 translate the question, while 2 keeps the configured English
// one beside translated buttons.
INSTANTIATE_TEST_SUITE_P(RxPopup, PopupInit,
    ::testing::Values(InitCase { "en_one", SystemLanguage::English, { 0 }, OneEn, "YES", "NO", "YES", false },
        InitCase { "en_several", SystemLanguage::English, { 3 }, SeveralEn, "YES", "NO", "YES", false },
        InitCase { "en_one_after_several", SystemLanguage::English, { 3, 0 }, SeveralEn, "YES", "NO", "YES", false },
        InitCase { "en_other", SystemLanguage::English, { 1 }, OneEn, "YES", "NO", "YES", true },
        InitCase { "de_several", SystemLanguage::German, { 3 }, SeveralEn, "YES", "NO", "YES", false },
        InitCase { "ru_one", SystemLanguage::Russian, { 0 }, OneRu, "ДА", "НЕТ", "ДА", false },
        InitCase { "ru_several", SystemLanguage::Russian, { 3 }, SeveralRu, "ДА", "НЕТ", "ДА", false },
        InitCase { "ru_other", SystemLanguage::Russian, { 2 }, OneEn, "ДА", "НЕТ", "ДА", true }),
    [](const auto& p) { return std::string(p.param.name); });

using RxPopupTest = ScreensWorld;

TEST_F(RxPopupTest, WithoutALoadedVideoYesClosesWithTheVendorToastAndNoSendsNothing)
{
    Start();
    int results = 0;
    // Counts results, so that the end of the test can show that neither the failed Yes nor the No
    // sent one.
    popup->getResult.Subscribe([&](const Ads::ShowResult&) { ++results; }).AddTo(bag);
    popup->init(0, 0);
    popup->OnOkPopupButton();
    EXPECT_FALSE(popup->Object().ActiveSelf());
    EXPECT_EQ(toasts, (std::vector<std::string> { "Failed to load the video. Check internet connection" }));

    popup->init(0, 0);
    popup->OnClosePopupButton();
    EXPECT_FALSE(popup->Object().ActiveSelf());
    // Pressed on a popup that is already closed: the flag is still set, and the three handlers
    // called in this test play two clicks between them.
    popup->OnOk2PopupButton();
    EXPECT_TRUE(popup->isPressedOk2Btn.Value());
    EXPECT_EQ(results, 0);
    EXPECT_EQ(PlaysOf("click"), 2);
}

class Lockable : public ScreensWorld {
protected:
    // A row holding the element (a button with a "lock" overlay and a caption) and a neighbour.
    Rubbish& Element(const std::string& key, bool on = true)
    {
        row = &Obj("Row", canvas);
        Obj("Neighbour", row);
        Button& b = ButtonObj("Element", row, true);
        Obj("Caption", &b.Object()).AddComponent<Label>();
        // The button is switched off before the component is added, so that prefsName is in place
        // when enabling reads the store. Added to an active object, the element would be enabled
        // before it had its key.
        b.Object().SetActive(false);
        auto& r = b.Object().AddComponent<Rubbish>();
        r.prefsName = key;
        if (on) b.Object().SetActive(true);
        return r;
    }
    // The row made by the latest Element call; a second call replaces it, so a test that needs an
    // older row must keep its own pointer.
    SceneObject* row = nullptr;
};

TEST_F(Lockable, EnablingReadsTheKeyWritesItBackAndDrawsTheOverlay)
{
    struct Case {
        std::optional<int> stored;
        bool open;
        int written;
    };
    // Just a stored 1 counts as open. A missing key and the odd value 2 both come out locked, and
    // enabling writes 0 in their place.
    const Case cases[] = { { std::nullopt, false, 0 }, { 0, false, 0 }, { 1, true, 1 }, { 2, false, 0 } };
    Start();
    for (const Case& c : cases) {
        PrefsStore::DeleteKey("bin_0");
        if (c.stored) PrefsStore::SetInt("bin_0", *c.stored);
        Rubbish& r = Element("bin_0");
        EXPECT_EQ(r.btn.Get(), r.GetComponent<Button>());
        EXPECT_EQ(r.lockObj.Get(), r.Object().FindChild("lock"));
        EXPECT_EQ(r.isOpen.Value(), c.open);
        // The default of -1 tells a key that was not written back from one written as 0.
        EXPECT_EQ(PrefsStore::GetInt("bin_0", -1), c.written);
        EXPECT_EQ(r.lockObj->ActiveSelf(), !c.open);
        // The old row goes, and a frame passes, before the next case builds a new element on the
        // same key.
        engine.Destroy(row);
        Frame();
    }
}

TEST_F(Lockable, AWatchedVideoOpensItForGoodAndAnOpenOneStillOffersItself)
{
    Start();
    Rubbish& r = Element("bin_1");
    Click(r.btn.Get());
    EXPECT_TRUE(popup->Object().ActiveSelf());
    EXPECT_EQ(popup->messageText->Text(), "Open new elements for viewing ads?");
    EXPECT_EQ(PlaysOf("click"), 1);
    Finish();
    EXPECT_FALSE(popup->Object().ActiveSelf());
    EXPECT_TRUE(r.isOpen.Value());
    EXPECT_EQ(PrefsStore::GetInt("bin_1"), 1);
    EXPECT_FALSE(r.lockObj->ActiveSelf());

    // An open element still shows the popup on a click, and a second watched video must leave it
    // open, not toggle it.
    Click(r.btn.Get());
    EXPECT_TRUE(popup->Object().ActiveSelf());
    Finish();
    EXPECT_TRUE(r.isOpen.Value());

    r.Object().SetActive(false);
    r.Object().SetActive(true);
    EXPECT_TRUE(r.isOpen.Value()); // read back from the store
}

// A watched video whose unlock the store refuses: the mode, the lockable element and a tab keep
// their locks, and a toast says the unlock was not kept.
TEST_F(Lockable, AnUnlockTheStoreRefusesKeepsTheLockWithAToast)
{
    PrefsStore::SetInt("category_0", 1); // a category player: mode 3 and tabs 1 to 4 are locked
    Start();
    Rubbish& r = Element("bin_3");
    // Made read-only after the element exists, because enabling writes the element's key back and
    // would itself run into the refusal.
    MakeStoreReadOnly();
    const std::string toast = "Could not save the unlock on this device. Please try again";

    game->btnPlay();
    Advance(0.5f);
    game->btnChoose(3);
    ASSERT_TRUE(popup->Object().ActiveSelf());
    {
        // The capture spans this one Finish, so the count of two belongs to the mode's unlock
        // alone.
        LogCapture log;
        Finish();
        EXPECT_EQ(log.Errors().size(), 2u); // the store's refusal and the app's line
    }
    EXPECT_FALSE(popup->Object().ActiveSelf());
    EXPECT_TRUE(LockShown(modeButtons[3]));
    EXPECT_FALSE(game->openItemL[3]);
    EXPECT_FALSE(play->IsActive());
    EXPECT_EQ(toasts, std::vector<std::string> { toast });

    Click(r.btn.Get());
    Finish();
    EXPECT_FALSE(r.isOpen.Value());
    EXPECT_TRUE(r.lockObj->ActiveSelf());

    game->btnChoose(2);
    Advance(0.5f);
    Click(mode->groupBtnL[1].Get());
    ASSERT_TRUE(popup->Object().ActiveSelf());
    Finish();
    EXPECT_TRUE(LockShown(mode->groupBtnL[1].Get()));
    // One toast from each refused unlock: the mode, the element and the tab.
    EXPECT_EQ(toasts, std::vector<std::string>(3, toast));

    DTools::DLanguage::Set(SystemLanguage::Russian);
    Click(r.btn.Get());
    Finish();
    EXPECT_EQ(toasts.back(), "Не удалось сохранить открытие на устройстве. Попробуйте ещё раз");
}

TEST_F(Lockable, ANewChildOfTheRowPutsTheOverlayBackOnTopWithinAFrame)
{
    Start();
    Rubbish& r = Element("bin_2");
    Frame();
    // The last sibling is drawn on top. Element adds the caption after the overlay, so the overlay
    // has to be moved to get here.
    EXPECT_EQ(r.lockObj->SiblingIndex(), r.Object().ChildCount() - 1);
    Obj("Badge", &r.Object()); // drawn over the overlay until the row changes
    Frame();
    EXPECT_NE(r.lockObj->SiblingIndex(), r.Object().ChildCount() - 1);
    // A change among the row's children triggers the reordering; the badge, added inside the
    // element itself, did not.
    Obj("Another", row);
    Frame();
    EXPECT_EQ(r.lockObj->SiblingIndex(), r.Object().ChildCount() - 1);
}

TEST_F(Lockable, OneVideoOpensOnlyTheThingOfferedLast)
{
    PrefsStore::SetInt("category_0", 1); // mode 3 is locked for this player
    Start();
    Rubbish& element = Element("bin_3");
    Click(element.btn.Get());
    popup->OnClosePopupButton(); // the element's wait stays
    game->btnPlay();
    Advance(0.5f);
    // The mode is offered after the element, so the video that follows belongs to the mode,
    // although the element was offered first and its popup merely closed.
    game->btnChoose(3);
    Finish();
    EXPECT_EQ(PrefsStore::GetInt("item3"), 1);
    EXPECT_FALSE(element.isOpen.Value());
    EXPECT_EQ(PrefsStore::GetInt("bin_3"), 0);

    // Locks mode 1 by its flag in memory, to repeat the test with the order of the two offers
    // reversed.
    game->openItemL[1] = false;
    permissions->Grant(Mic);
    game->btnChoose(1);
    popup->OnClosePopupButton(); // now the mode's wait stays
    Click(element.btn.Get());
    Finish();
    EXPECT_TRUE(element.isOpen.Value());
    EXPECT_FALSE(PrefsStore::HasKey("item1"));
}

} // namespace
