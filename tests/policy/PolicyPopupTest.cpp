// The start-up policy popup, driven through the app's own policy scene: when it shows, how OK and
// the back key end it, the link arrangements by language, the style choice, the fade-in and the
// link opener.
#include "localization/DLanguage.h"
#include "localization/DLocalizationManager.h"
#include "platform/device/Device.h"
#include "platform/device/Input.h"
#include "platform/log/Log.h"
#include "platform/prefs/PrefsStore.h"
#include "platform/resources/Resources.h"
#include "platform/scene/Engine.h"
#include "platform/ui/Button.h"
#include "platform/ui/FadeGroup.h"
#include "platform/ui/PointerDispatcher.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/RichLabel.h"
#include "platform/ui/UiSystem.h"
#include "policy/PolicyManager.h"
#include "policy/PolicyView.h"
#include "policy/PolicyViewStyle.h"
#include "policy/PolicyWindow.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>
#include <thread>

using namespace quill;
using namespace PolicyPopup;

namespace {

// One frame is 1/64 s, a power of two that a float holds exactly, so adding up many frames brings
// no rounding error. The frame counts below rest on it: 40 frames are 0.625 s.
constexpr float Step = 1.0f / 64.0f;
const std::string Url = "https://qorvel.com/quillmere/privacy-policy";

// Device, input, resources, preferences and language are reached through static calls and so
// outlive a single test. The fixture therefore sets them up again each time, while the engine and
// the log capture are members and start new with every test.
class PolicyPopupTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Device::Reset();
        DTools::DLanguage::Set(SystemLanguage::English);
        Input::Reset();
        // Needed for each test, because the style tests at the end point the root at a temporary
        // folder.
        Resources::SetRoot(QUILL_SOURCE_ASSETS);
        // The tests count on a store without "PrivacyPolicyAccepted": a 1 left from an earlier
        // test would skip the popup and load the next scene.
        PrefsStore::Use(nullptr);
        UiSystem::Install(engine);
        // The scene after the popup: a one-object stand-in from the tests' data.
        engine.SetBuildOrder({ "policy", "../../tests/data/policy/next" });
    }
    void TearDown() override
    {
        Device::Reset();
        DTools::DLanguage::Reset();
    }

    // Loads the policy scene; its creation hooks have run, its first frame has not.
    void Load()
    {
        // Indices follow the build order given in SetUp: 0 is the policy scene, 1 the scene that
        // comes after it.
        LoadResult r = engine.LoadSceneNow(0);
        ASSERT_TRUE(r.ok) << r.error;
    }
    void Frame() { engine.Frame(Step); }
    // Also finds inactive objects, which the checks on hidden windows need. A name that isn't
    // found gives null, and the helpers below dereference the result unchecked, so their names
    // must match the scene's objects.
    SceneObject* Find(const char* name) const { return engine.FindIncludingInactive(name); }
    RichLabel& LabelOf(const char* name) const { return *Find(name)->GetComponent<RichLabel>(); }
    PolicyManager& Manager() const { return *Find("PolicyManager")->GetComponent<PolicyManager>(); }
    bool PortraitShown() const { return Find("PolicyWindowPortrait")->ActiveInHierarchy(); }

    Engine engine;
    LogCapture log;
};

} // namespace

TEST_F(PolicyPopupTest, OnlyAStoredOneSkipsThePopup)
{
    struct Case {
        const char* name;
        // nullopt means that the key is absent, which is a different case from a stored 0.
        std::optional<int> stored;
        bool skipped;
    };
    for (const Case& c : { Case { "absent", std::nullopt, false }, Case { "0", 0, false }, Case { "1", 1, true },
             Case { "2", 2, false } }) {
        SCOPED_TRACE(c.name);
        // Drops the value of the previous case, so that the cases do not depend on their order.
        PrefsStore::Use(nullptr);
        if (c.stored) PrefsStore::SetInt("PrivacyPolicyAccepted", *c.stored);
        Load();
        Frame(); // a load asked for while the scene was created happens at the end of this frame
        EXPECT_EQ(engine.ActiveSceneIndex(), c.skipped ? 1 : 0);
        if (!c.skipped) {
            EXPECT_TRUE(PortraitShown());
            EXPECT_FALSE(Find("PolicyWindowLandscape")->ActiveInHierarchy());
            EXPECT_EQ(LabelOf("PolicyHeader").Text(), "Privacy policy");
            EXPECT_EQ(LabelOf("PolicyOkText").Text(), "Accept");
        }
        // No case stores -1, so it can stand for "absent" on both sides: the first case compares
        // -1 with -1, the second 0 with 0. A popup that wrote a default while showing would fail
        // here.
        EXPECT_EQ(PrefsStore::GetInt("PrivacyPolicyAccepted", -1), c.stored.value_or(-1)); // nothing written
    }
}

TEST_F(PolicyPopupTest, OkStoresOneAndLoadsTheNextScene)
{
    Load();
    Frame();
    Frame();
    ASSERT_EQ(engine.ActiveSceneIndex(), 0);
    // Fires the click directly, without pointer or hit test; the next test takes the way through
    // the pointer. The value must be stored as soon as the handler returns, whereas the scene
    // changes only in the frame that follows.
    Find("PolicyOk")->GetComponent<Button>()->onClick.OnNext();
    EXPECT_EQ(PrefsStore::GetInt("PrivacyPolicyAccepted"), 1);
    Frame();
    EXPECT_EQ(engine.ActiveSceneIndex(), 1);
}

TEST_F(PolicyPopupTest, ATapOnOkGoesThroughTheButton)
{
    Load();
    // 40 frames are 0.625 s, longer than the 0.4 s fade.
    for (int i = 0; i < 40; ++i)
        Frame(); // faded in
    RectTransform* ok = RectTransform::Of(*Find("PolicyOk"));
    const Vec3 p = ok->WorldPosition();
    // Press and release are queued at the same point with a frame after each, so the button sees
    // them in separate frames. The click comes out of the second frame, and one more frame lets
    // the requested scene load.
    Input::QueuePointer(PointerEventKind::Down, PointerDispatcher::ToInput({ p.x, p.y }));
    Frame();
    Input::QueuePointer(PointerEventKind::Up, PointerDispatcher::ToInput({ p.x, p.y }));
    Frame();
    EXPECT_EQ(PrefsStore::GetInt("PrivacyPolicyAccepted"), 1);
    Frame();
    EXPECT_EQ(engine.ActiveSceneIndex(), 1);
}

TEST_F(PolicyPopupTest, TheBackKeyQuitsWithoutStoring)
{
    Load();
    Frame();
    Input::QueueBack();
    Frame();
    // The quit is only recorded as a request, so the test can go on and check that nothing was
    // stored and the policy scene is still active.
    EXPECT_TRUE(Device::QuitRequested());
    EXPECT_FALSE(PrefsStore::HasKey("PrivacyPolicyAccepted"));
    EXPECT_EQ(engine.ActiveSceneIndex(), 0);
}

TEST_F(PolicyPopupTest, WithShowOnIosOffThePolicyCountsAsAcceptedAndNothingIsStored)
{
    Load();
    Frame();
    // Proves that the scene's own manager did not move on by itself; the change of scene below is
    // then due to the second manager.
    ASSERT_EQ(engine.ActiveSceneIndex(), 0);
    SceneObject& o = engine.CreateObject("Other");
    // Switched off before the component is added, so that its creation waits until the fields are
    // set. On an active object it would run with showOnIos still at its default and without
    // styles, text source or view.
    o.SetActive(false);
    auto& m = o.AddComponent<PolicyManager>();
    m.showOnIos = false;
    m.styles = Manager().styles;
    m.textSource = Manager().textSource;
    m.view = Manager().view;
    o.SetActive(true); // created: accepted, so the next scene is asked for at once
    Frame();
    EXPECT_EQ(engine.ActiveSceneIndex(), 1);
    EXPECT_FALSE(PrefsStore::HasKey("PrivacyPolicyAccepted"));
}

TEST_F(PolicyPopupTest, TheLinkIsPlacedAsTheLanguageWants)
{
    // The opening tags are the same in all the cases. The colour is opened inside the link, so
    // each expected text closes it first, then the link.
    const std::string link = "<link=" + Url + "><#0099ff>";
    struct Case {
        SystemLanguage device;
        std::string text;
    };
    const Case cases[] = {
        { SystemLanguage::English,
            "Before you play, please read and accept our " + link + "privacy policy</color></link>" },
        // Korean: the link first, one blank, and the texts of the dictionary's EN column.
        { SystemLanguage::Korean, link + "privacy policy</color></link> Before you play, please read and accept our" },
        { SystemLanguage::Japanese,
            link + "プライバシーポリシー</color></link>をお読みいただき、同意のうえでお楽しみください。" },
        { SystemLanguage::Russian,
            "Перед началом игры прочитайте и примите нашу " + link + "политику конфиденциальности</color></link>" },
        // No row in the popup's table: "EN"'s arrangement, the dictionary's own language.
        { SystemLanguage::ChineseSimplified, "开始使用前，请阅读并同意我们的 " + link + "隐私政策</color></link>" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(Device::LanguageName(c.device)));
        DTools::DLanguage::Set(c.device);
        // Has to come after the language is set and before the scene loads, as the popup takes its
        // texts from the dictionary.
        DTools::DLocalizationManager::Instance().Init(true); // the dictionary follows the device
        Load();
        Frame();
        EXPECT_EQ(LabelOf("PolicyMainText").Text(), c.text);
    }
}

TEST_F(PolicyPopupTest, TheWantedStyleOrElseTheFirstIsApplied)
{
    std::string error;
    auto dark = PolicyViewStyle::Load("policy/PolicyViewStyleDark", error);
    auto light = PolicyViewStyle::Load("policy/PolicyViewStyleLight", error);
    ASSERT_TRUE(dark && light) << error;
    struct Case {
        const char* name;
        std::vector<std::shared_ptr<const PolicyViewStyle>> styles;
        PolicyTypeStyleEnum wanted;
        // A plain pointer for comparing; the object is kept alive by dark and light above, which
        // last until the end of the test.
        const PolicyViewStyle* applied;
    };
    const Case cases[] = {
        { "wanted light, second in the list", { dark, light }, PolicyTypeStyleEnum::Light, light.get() },
        { "wanted dark, none in the list", { light }, PolicyTypeStyleEnum::Dark, light.get() },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Load();
        // The style is chosen in the manager's first frame, so the list and the wanted type can
        // still be replaced between the load and that frame. In the first case the match is at
        // index 1, which tells a real search from simply taking the first entry.
        Manager().styles = c.styles;
        Manager().typeStyle = c.wanted;
        Frame();
        PolicyWindow& w = *Find("PolicyWindowPortrait")->GetComponent<PolicyWindow>();
        EXPECT_EQ(w.windowImage->SharedSprite(), c.applied->windowImageSprite);
        EXPECT_EQ(Find("PolicyOk")->GetComponent<Image>()->SharedSprite(), c.applied->okButtonSprite);
        EXPECT_EQ(w.headerText->GetColor(), c.applied->headerTextColor);
        EXPECT_EQ(w.mainText->GetColor(), c.applied->mainTextColor);
        EXPECT_EQ(w.okText->GetColor(), c.applied->okTextColor);
    }
}

TEST_F(PolicyPopupTest, AnEmptyStyleListIsAConfigurationError)
{
    Load();
    // Emptied after the load but before the first frame, where the manager reads the list. The
    // failure ends up in the log under the component's and the hook's name, the frame still
    // completes, and the window stays hidden.
    Manager().styles.clear();
    Frame();
    EXPECT_TRUE(log.Contains("PolicyManager.OnFirstFrame failed: PolicyManager: styles is empty"));
    EXPECT_FALSE(PortraitShown());
}

TEST_F(PolicyPopupTest, ThePopupFadesInOverTheTransitionTime)
{
    Load();
    FadeGroup& group = *Find("PolicyPopup")->GetComponent<FadeGroup>();
    // Already transparent before the first frame, so the popup cannot flash up at full strength.
    EXPECT_EQ(group.Alpha(), 0.0f);
    // 13 frames are 0.203 s, and 0.203 / 0.4 gives an alpha of about 0.51. The tolerance leaves
    // room for one frame that does not count: 12 frames give 0.47.
    for (int i = 0; i < 13; ++i) // 0.2 s of 0.4
        Frame();
    EXPECT_NEAR(group.Alpha(), 0.5f, 0.05f);
    for (int i = 0; i < 20; ++i)
        Frame();
    // After 33 frames, 0.516 s, the fade is over. The comparison is exact, so the alpha has to
    // stop at 1 and not run past it or stay just below.
    EXPECT_EQ(group.Alpha(), 1.0f);
}

TEST_F(PolicyPopupTest, ATapOnTheLinkOpensThePolicyAndATapBesideItDoesNot)
{
    std::vector<std::string> opened;
    // The opener keeps a reference to the local vector, so it must not be called once this test
    // has returned.
    Device::SetUrlOpener([&](const std::string& url) {
        opened.push_back(url);
        return true;
    });
    Load();
    for (int i = 0; i < 40; ++i)
        Frame();
    RichLabel& text = LabelOf("PolicyMainText");
    ASSERT_EQ(text.Links().size(), 1u);
    RectTransform& rt = *RectTransform::Of(text.Object());
    // Takes a point in the label's own coordinates, the space of the link boxes and glyph corners,
    // and converts it to screen and then to input coordinates.
    auto tap = [&](Vec2 local) {
        const Vec2 screen = rt.LocalToScreen(local);
        Input::QueuePointer(PointerEventKind::Down, PointerDispatcher::ToInput(screen));
        Frame();
        Input::QueuePointer(PointerEventKind::Up, PointerDispatcher::ToInput(screen));
        Frame();
    };
    // A wrapped link has a box for each line; the first is enough here. at() throws if the layout
    // produced no box.
    const Rect box = text.Links()[0].boxes.at(0);
    tap({ box.x + box.width / 2, box.y + box.height / 2 });
    EXPECT_EQ(opened, std::vector<std::string> { Url });
    const GlyphQuad& first = text.Mesh().quads.at(0);
    // Corners 0 and 2 lie diagonally opposite, so their mean is the middle of the glyph. In
    // English the text starts with "Before", well ahead of the link.
    tap({ (first.corners[0].x + first.corners[2].x) / 2, (first.corners[0].y + first.corners[2].y) / 2 }); // "B"
    EXPECT_EQ(opened.size(), 1u);
}

TEST_F(PolicyPopupTest, AStylePicturesPixelsDecodeAfterTheLoadAndAFailureNamesTheAsset)
{
    // Read while an engine runs, a style's pictures decode as a scene's do: the load does not
    // wait for them, and pixels that fail later are reported once, at the asset's own line.
    quilltest::TempFolder temp("quill-style");
    const std::filesystem::path dir = temp.Path();
    std::filesystem::create_directories(dir / "policy");
    std::filesystem::create_directories(dir / "ui");
    std::filesystem::copy_file(
        std::filesystem::path(QUILL_TEST_DATA) / "ui" / "bad_pixels.png", dir / "ui" / "bad_pixels.png");
    std::FILE* f = std::fopen((dir / "policy" / "Late.json").c_str(), "w");
    // The sprite stands on the third line of the asset, which is where the ":3:" expected below
    // comes from.
    std::fputs("{\n  \"typeStyle\": \"Dark\",\n  \"windowImageSprite\": \"ui/bad_pixels\"\n}\n", f);
    std::fclose(f);
    Resources::SetRoot(dir);
    std::string error;
    auto style = PolicyViewStyle::Load("policy/Late", error);
    // The load succeeds and hands out a sprite although its pixels are bad; the one open check is
    // what will report them.
    ASSERT_NE(style, nullptr) << error;
    ASSERT_NE(style->windowImageSprite, nullptr);
    EXPECT_EQ(engine.LateChecksOpen(), 1u);
    // Yields so that the decoding can progress, and runs frames until the check is closed. The
    // upper limit turns a check that never closes into a failed assertion instead of a hang.
    for (int i = 0; i < 100000 && engine.LateChecksOpen() > 0; ++i) {
        std::this_thread::yield();
        Frame();
    }
    ASSERT_EQ(log.Errors().size(), 1u);
    EXPECT_NE(log.Errors()[0].find((dir / "policy" / "Late.json").string() + ":3:"), std::string::npos)
        << log.Errors()[0];
    EXPECT_NE(log.Errors()[0].find("bad_pixels.png"), std::string::npos) << log.Errors()[0];
}

TEST_F(PolicyPopupTest, ABrokenStyleAssetNamesItsFileLineAndField)
{
    quilltest::TempFolder temp("quill-style");
    const std::filesystem::path dir = temp.Path();
    std::filesystem::create_directories(dir / "policy");
    std::FILE* f = std::fopen((dir / "policy" / "Broken.json").c_str(), "w");
    std::fputs("{\n  \"typeStyle\": \"Dark\",\n  \"headerTextColor\": \"white\"\n}\n", f);
    std::fclose(f);
    Resources::SetRoot(dir);
    std::string error;
    EXPECT_EQ(PolicyViewStyle::Load("policy/Broken", error), nullptr);
    EXPECT_NE(error.find((dir / "policy" / "Broken.json").string() + ":3:"), std::string::npos) << error;
    EXPECT_NE(error.find("PolicyViewStyle.headerTextColor"), std::string::npos) << error;
    EXPECT_EQ(PolicyViewStyle::Load("policy/Missing", error), nullptr);
    // The string still held the message about Broken.json before this call, so finding the new
    // name shows that a failed load replaces the error text.
    EXPECT_NE(error.find("policy/Missing"), std::string::npos) << error;
}
