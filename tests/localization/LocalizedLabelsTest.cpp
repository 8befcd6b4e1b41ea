// The label components: templates with substitutes, special results, which label is set, the
// list tool over the global dictionary, and the Russian swap with its line breaks.
#include "localization/DLanguage.h"
#include "localization/DLocalizationManager.h"
#include "localization/DLocalizeMe.h"
#include "localization/GUILocalizationTool.h"
#include "localization/LocalizeText.h"
#include "platform/device/Device.h"
#include "platform/log/Log.h"
#include "platform/resources/Resources.h"
#include "platform/scene/Engine.h"
#include "platform/ui/Label.h"
#include "platform/ui/RichLabel.h"

#include <gtest/gtest.h>

using namespace quill;
using DTools::DLocalizeMe;
using DTools::DTextSource;

namespace {

// The element name is the key and each attribute is one language's text. The name entry yields
// Quill, which a test below uses as the placeholder of a second substitute.
const char* const Dictionary = R"(<texts>
  <hello EN="Hello" RU="Привет" />
  <coins EN="coins" RU="монет" />
  <name EN="Quill" RU="Квилл" />
</texts>)";

class Labels : public ::testing::Test {
protected:
    void SetUp() override
    {
        Device::Reset();
        DTools::DLanguage::Set(SystemLanguage::English);
        Resources::SetRoot(QUILL_SOURCE_ASSETS);
        source = &engine.CreateObject("Texts").AddComponent<DTextSource>();
        ASSERT_TRUE(source->InitFromText(Dictionary, "test dictionary"));
    }
    // Special results are registered by name, not per component, so they would outlast the test.
    // One of them captures a local counter by reference and would dangle if a later test called
    // it.
    void TearDown() override
    {
        DLocalizeMe::Substitute::RegisterSpecial("coins", nullptr);
        DLocalizeMe::Substitute::RegisterSpecial("clock", nullptr);
        Device::Reset();
        DTools::DLanguage::Reset();
    }
    // The fields are filled after AddComponent, so the text must not be set while the component is
    // being added. Callers then either run a frame or call Init themselves.
    DLocalizeMe& Localized(SceneObject& o, std::string code, std::vector<DLocalizeMe::Substitute> subs = {})
    {
        auto& me = o.AddComponent<DLocalizeMe>();
        me.textSource = Handle<DTextSource>(source);
        me.code = std::move(code);
        me.substitutes = std::move(subs);
        return me;
    }
    Engine engine;
    DTextSource* source = nullptr;
    // The fixture is built anew for each test, so the counts of log lines below start from that
    // test's own SetUp.
    LogCapture log;
};

} // namespace

TEST_F(Labels, AKeyFillsTheLabelOnTheFirstFrame)
{
    SceneObject& o = engine.CreateObject("Title");
    Label& label = o.AddComponent<Label>();
    Localized(o, "hello");
    // Still empty: adding the component writes nothing, and the first frame does the work.
    EXPECT_EQ(label.Text(), "");
    engine.Frame(1 / 60.0f);
    EXPECT_EQ(label.Text(), "Hello");
}

TEST_F(Labels, SubstitutesReplaceEveryPlaceholderAndTheTemplateIsNotLookedUp)
{
    struct Case {
        const char* name;
        const char* code;
        std::vector<DLocalizeMe::Substitute> subs;
        const char* expected;
    };
    // Substitutes run one after another on the growing result: {a} becomes Quill through name,
    // then Quill is itself a placeholder and becomes Hello through hello. A key inside the
    // template, such as hello in the third row, stays as it is.
    const Case cases[] = {
        { "one substitute, twice", "{c} and {c}", { { "{c}", "coins" } }, "coins and coins" },
        { "in list order, a later one sees the earlier result", "{a}", { { "{a}", "name" }, { "Quill", "hello" } },
            "Hello" },
        { "a blank placeholder is skipped", "hello {x}", { { "  ", "coins" }, { "", "coins" } }, "hello {x}" },
        { "case-sensitive", "{C} {c}", { { "{c}", "coins" } }, "{C} coins" },
        { "a missing key removes the placeholder", "[{m}]", { { "{m}", "nope" } }, "[]" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SceneObject& o = engine.CreateObject(c.name);
        Label& label = o.AddComponent<Label>();
        Localized(o, c.code, c.subs).Init();
        EXPECT_EQ(label.Text(), c.expected);
    }
    EXPECT_FALSE(log.Contains("[hello {x}]")); // the template itself was never a key
    // Init runs once per row and no frame follows, so the one missing key is logged exactly once.
    EXPECT_EQ(log.Count("[nope]"), 1);
}

TEST_F(Labels, ASpecialResultWinsOverADictionaryKeyAndCanBeReplacedOrRemoved)
{
    SceneObject& o = engine.CreateObject("Score");
    Label& label = o.AddComponent<Label>();
    DLocalizeMe& me = Localized(o, "7 {c}", { { "{c}", "coins" } });
    int calls = 0;
    // The name is also a dictionary key, so the result shows which of the two wins. The counter in
    // the text proves that the function runs again at each Init and its result is not kept.
    DLocalizeMe::Substitute::RegisterSpecial("coins", [&] { return "gold #" + std::to_string(++calls); });
    me.Init();
    EXPECT_EQ(label.Text(), "7 gold #1");
    me.Init(); // called again, now
    EXPECT_EQ(label.Text(), "7 gold #2");
    DLocalizeMe::Substitute::RegisterSpecial("coins", [] { return std::string("gems"); });
    me.Init();
    EXPECT_EQ(label.Text(), "7 gems");
    // Registering null takes the special result away, and the same substitute falls back to the
    // dictionary's coins.
    DLocalizeMe::Substitute::RegisterSpecial("coins", nullptr);
    me.Init();
    EXPECT_EQ(label.Text(), "7 coins");
    DLocalizeMe::Substitute::RegisterSpecial("clock", nullptr); // nothing registered: nothing changes
    // A null registration must not leave an entry behind, since an entry would be taken for a
    // special result.
    EXPECT_EQ(DLocalizeMe::Substitute::SpecialResults->count("clock"), 0u);
}

TEST_F(Labels, TheRichLabelWinsAndAnObjectWithoutALabelIsLeftAlone)
{
    SceneObject& both = engine.CreateObject("Both");
    Label& plain = both.AddComponent<Label>();
    RichLabel& rich = both.AddComponent<RichLabel>();
    DLocalizeMe& me = Localized(both, "hello");
    me.Init();
    EXPECT_EQ(rich.Text(), "Hello");
    EXPECT_EQ(plain.Text(), "");
    EXPECT_TRUE(me.isTextPro);

    SceneObject& bare = engine.CreateObject("Bare");
    DLocalizeMe& none = Localized(bare, "hello");
    none.Init();
    // Two flags are needed to tell an object that was searched and has no label from one that was
    // not searched yet.
    EXPECT_TRUE(none.testedForTextComponent);
    EXPECT_FALSE(none.hasTextComponent);
    // The look-up is done once: a label added later is not filled.
    Label& late = bare.AddComponent<Label>();
    none.Init();
    EXPECT_EQ(late.Text(), "");
}

TEST_F(Labels, WithoutASourceTheGlobalDictionaryIsUsed)
{
    SceneObject& o = engine.CreateObject("Ok");
    Label& label = o.AddComponent<Label>();
    // The component is added directly because Localized would set the test dictionary as its
    // source.
    o.AddComponent<DLocalizeMe>().code = "button_ok";
    o.GetComponent<DLocalizeMe>()->Init();
    EXPECT_EQ(label.Text(), DTools::DLocalizationManager::Instance().GetLocalText("button_ok"));
    // Without this, the comparison above would also pass if both texts were empty.
    EXPECT_FALSE(label.Text().empty());
}

TEST_F(Labels, TheToolFillsPlainThenRichLabelsFromTheGlobalDictionary)
{
    DTools::DLanguage::Set(SystemLanguage::Russian);
    SceneObject& o = engine.CreateObject("Menu");
    Label& play = engine.CreateObject("Play", &o).AddComponent<Label>();
    RichLabel& title = engine.CreateObject("Title", &o).AddComponent<RichLabel>();
    auto& tool = o.AddComponent<DTools::GUILocalizationTool>();
    // The tool reaches its labels through these handles, each paired with a key; plain and rich
    // labels have separate lists.
    DTools::LocalizedText t;
    t.key = "btn_play";
    t.text = Handle<Label>(&play);
    DTools::LocalizedTextMP mp;
    mp.key = "header_text";
    mp.text = Handle<RichLabel>(&title);
    // Its handle stays unset. The key is still looked up and its miss logged once, and the other
    // labels must be filled all the same.
    DTools::LocalizedText gone; // a key without its label
    gone.key = "missing_key";
    tool.localizedTexts = { t, gone };
    tool.localizedTextMPs = { mp };
    engine.Frame(1 / 60.0f);
    EXPECT_EQ(play.Text(), "Играть");
    EXPECT_EQ(title.Text(), "Политика конфиденциальности");
    EXPECT_EQ(log.Count("[missing_key]"), 1);
}

TEST_F(Labels, LocalizeTextSwapsInTheRussianTextOnARussianDeviceOnly)
{
    for (SystemLanguage lang : { SystemLanguage::English, SystemLanguage::Russian, SystemLanguage::German }) {
        DTools::DLanguage::Set(lang);
        SceneObject& o = engine.CreateObject("Caption");
        // On an active object the component would start as soon as it is added, before text_ru is
        // set. Switching the object off first delays that until SetActive(true).
        o.SetActive(false);
        Label& label = o.AddComponent<Label>();
        label.SetText("Hold[enter]me");
        o.AddComponent<LocalizeText>().text_ru = "Держи[enter]меня";
        o.SetActive(true); // created now
        // The [enter] mark becomes a line break only along with the Russian swap; on the English
        // and German devices the label keeps its text, mark included.
        EXPECT_EQ(label.Text(), lang == SystemLanguage::Russian ? "Держи\nменя" : "Hold[enter]me");
    }
}
