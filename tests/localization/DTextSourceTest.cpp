// The text dictionary: columns and language fallbacks, extra keys, escaping, duplicates,
// look-ups by index, rebuilds, and broken or missing resources.
#include "localization/DTextSource.h"

#include "localization/DLanguage.h"
#include "localization/DLocalizationManager.h"
#include "platform/device/Device.h"
#include "platform/log/Log.h"
#include "platform/resources/Resources.h"
#include "platform/scene/Engine.h"
#include "platform/scene/SceneFile.h"
#include "platform/scene/SceneObject.h"

#include <gtest/gtest.h>

using DTools::DTextSource;
using quill::Device;
using quill::SystemLanguage;

namespace {

class DictionaryTest : public ::testing::Test {
protected:
    void SetUp() override { quill::Resources::SetRoot(QUILL_TEST_DATA "/localization"); }
    void TearDown() override
    {
        quill::Resources::SetRoot(QUILL_SOURCE_ASSETS);
        Device::Reset();
        DTools::DLanguage::Reset();
    }
    DTextSource& Make(const char* resource)
    {
        DTextSource& d = engine.CreateObject(resource).AddComponent<DTextSource>();
        d.resource = resource;
        return d;
    }
    quill::Engine engine;
    quill::LogCapture log;
};

struct LookupCase {
    const char* resource;
    SystemLanguage device;
    const char* key;
    const char* expected;
    bool missing; // the look-up logs the missing-key error
};

class DictionaryLookup : public DictionaryTest, public ::testing::WithParamInterface<LookupCase> { };

} // namespace

TEST_P(DictionaryLookup, FollowsColumnsAndFallbacks)
{
    const LookupCase& c = GetParam();
    DTools::DLanguage::Set(c.device);
    DTextSource& d = Make(c.resource);
    EXPECT_EQ(d.GetLocalText(c.key), c.expected);
    EXPECT_EQ(log.Count("Не найден ключ локализации: [" + std::string(c.key) + "]"), c.missing ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, DictionaryLookup,
    ::testing::Values(LookupCase { "Columns", SystemLanguage::English, "title", "Title", false },
        LookupCase { "Columns", SystemLanguage::Russian, "title", "Заголовок", false },
        // An empty value in the current language falls back to the entry's EN value.
        LookupCase { "Columns", SystemLanguage::Russian, "body", "Body", false },
        LookupCase { "Columns", SystemLanguage::German, "title", "Title", false },
        // No attribute for the current language at all: not loaded.
        LookupCase { "Columns", SystemLanguage::Russian, "only_en", "", true },
        LookupCase { "Columns", SystemLanguage::German, "body", "", true },
        // No row in the language table, or a code that is no column of the first entry: EN.
        LookupCase { "Columns", SystemLanguage::Korean, "title", "Title", false },
        LookupCase { "Columns", SystemLanguage::ChineseTraditional, "only_en", "English only", false },
        LookupCase { "Columns", SystemLanguage::Japanese, "title", "Title", false },
        LookupCase { "LateColumn", SystemLanguage::Russian, "b", "second", false },
        // The three characters come back escaped, other references resolved, line breaks kept.
        LookupCase { "Columns", SystemLanguage::English, "amp", "a &amp; b &lt;c&gt; \"d\"", false },
        LookupCase { "Columns", SystemLanguage::Russian, "amp", "x\ny", false },
        // Keys are case-sensitive.
        LookupCase { "Columns", SystemLanguage::English, "Title", "", true }));

TEST_F(DictionaryTest, BuildsLazilyAndCountsInLoadOrder)
{
    DTools::DLanguage::Set(SystemLanguage::English);
    DTextSource& d = Make("Columns");
    EXPECT_EQ(d.KeysTotal(), 0);
    EXPECT_FALSE(d.Inited());
    EXPECT_EQ(d.GetLocalText(0), "Title");
    EXPECT_EQ(d.KeysTotal(), 4); // five entries, one duplicate
    EXPECT_EQ(d.GetLocalText(3), "a &amp; b &lt;c&gt; \"d\"");
    EXPECT_EQ(d.GetLocalText(4), "");
    EXPECT_EQ(d.GetLocalText(-1), "");
    EXPECT_TRUE(log.Errors().empty());
    EXPECT_EQ((std::vector<std::string> { "EN", "RU", "DE" }), d.LanguageCodes());
}

TEST_F(DictionaryTest, DuplicateKeepsFirstAndLogsOnce)
{
    DTextSource& d = Make("Columns");
    EXPECT_EQ(d.GetLocalText("title"), "Title");
    EXPECT_EQ(log.Count("В словаре локализации есть дубликаты! Они будут пропущены."), 1);
    EXPECT_TRUE(log.Errors().empty());
}

// Duplicates close together and apart: the kept entries keep their own texts, in load order.
TEST_F(DictionaryTest, DuplicatesAmongNeighboursLeaveTheOthersInOrder)
{
    const char* names[] = { "a", "b", "a", "c", "b", "d", "e", "f", "g", "a", "h", "h", "h", "i" };
    std::string xml = "<root>";
    for (std::size_t i = 0; i < std::size(names); ++i)
        xml += std::string("<") + names[i] + " EN=\"" + names[i] + std::to_string(i) + "\"/>";
    xml += "</root>";
    DTools::DLanguage::Set(SystemLanguage::English);
    DTextSource& d = Make("Neighbours");
    ASSERT_TRUE(d.InitFromText(xml, "Neighbours"));
    const std::vector<std::string> kept = { "a0", "b1", "c3", "d5", "e6", "f7", "g8", "h10", "i13" };
    std::vector<std::string> byIndex;
    for (int i = 0; i < d.KeysTotal(); ++i)
        byIndex.push_back(d.GetLocalText(i));
    EXPECT_EQ(byIndex, kept);
    for (const std::string& text : kept)
        EXPECT_EQ(d.GetLocalText(text.substr(0, 1)), text);
    EXPECT_EQ(log.Count("В словаре локализации есть дубликаты! Они будут пропущены. (5)"), 1);
}

// Only element children are entries, and one without the language's attribute is passed over
// without a word, even when its key columns are missing too.
TEST_F(DictionaryTest, EntriesAreTheElementChildrenThatCarryTheLanguage)
{
    const std::string xml = "<root>stray<![CDATA[<x EN='no'/>]]><a EN=\"one\" k=\"1\"/>text"
                            "<b RU=\"ru only\" k=\"2\"/><d RU=\"no key\"/><c EN=\"\" RU=\"три\" k=\"3\"/></root>";
    DTools::DLanguage::Set(SystemLanguage::English);
    DTextSource& d = Make("Children");
    ASSERT_TRUE(d.InitFromText(xml, "Children"));
    EXPECT_EQ(d.ExtraKeys(), std::vector<std::string> { "k" });
    ASSERT_EQ(d.KeysTotal(), 2);
    EXPECT_EQ(d.GetLocalText("a", { "1" }), "one");
    EXPECT_EQ(d.GetLocalText("c", { "3" }), ""); // present and empty: loaded, with no EN to fall back on
    EXPECT_TRUE(log.Lines().empty());
}

// Large files of one kind: many duplicates give one line with their number; a first entry of
// very many attributes (each a key column) still loads, every column in its place.
TEST_F(DictionaryTest, ManyDuplicatesGiveOneLineAndManyColumnsLoad)
{
    std::string dups = "<root><a EN=\"first\"/>";
    for (int i = 0; i < 20000; ++i)
        dups += "<a EN=\"again\"/>";
    dups += "</root>";
    DTextSource& d = Make("Dups");
    ASSERT_TRUE(d.InitFromText(dups, "Dups"));
    EXPECT_EQ(d.GetLocalText("a"), "first");
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_EQ(log.Lines()[0].text, "В словаре локализации есть дубликаты! Они будут пропущены. (20000)");

    log.Clear();
    std::string wide = "<root><w EN=\"wide\"";
    std::string second = "<w EN=\"second\"";
    for (int i = 99999; i >= 0; --i) { // the second entry lists its attributes the other way round
        wide += " k" + std::to_string(99999 - i) + "=\"" + std::to_string(99999 - i) + "\"";
        second += " k" + std::to_string(i) + "=\"" + (i == 0 ? std::string("x") : std::to_string(i)) + "\"";
    }
    wide += "/>" + second + "/></root>";
    DTextSource& w = Make("Wide");
    ASSERT_TRUE(w.InitFromText(wide, "Wide"));
    EXPECT_EQ(w.ExtraKeys().size(), 100000u);
    EXPECT_EQ(w.KeysTotal(), 2); // they differ in k0 alone
    EXPECT_TRUE(log.Lines().empty());
}

TEST_F(DictionaryTest, ExtraKeysArePartOfTheKey)
{
    DTools::DLanguage::Set(SystemLanguage::Russian);
    DTextSource& d = Make("ExtraKeys");
    EXPECT_EQ(d.GetLocalText("label", { "menu", "2" }), "Настройки");
    EXPECT_EQ(d.GetLocalText("label", { "play", "1" }), "Назад");
    EXPECT_EQ(d.GetLocalText("label", { "menu", "1" }), "Играть"); // the later duplicate is skipped
    EXPECT_EQ((std::vector<std::string> { "screen", "slot" }), d.ExtraKeys());
    EXPECT_EQ(d.KeysTotal(), 3);

    // The entry without "screen" is skipped with one line naming the resource and the place.
    ASSERT_EQ(log.Errors().size(), 1u);
    EXPECT_EQ(log.Errors()[0], "DTextSource: entry 'label' at ExtraKeys:6:4 has no key attribute 'screen'; skipped");
    EXPECT_EQ(log.Count("дубликаты"), 1);

    log.Clear();
    EXPECT_EQ(d.GetLocalText("label"), ""); // the element name alone misses
    EXPECT_EQ(d.GetLocalText("label", { "1", "menu" }), ""); // parts out of column order miss
    EXPECT_EQ(log.Errors(),
        (std::vector<std::string> {
            "Не найден ключ локализации: [label]", "Не найден ключ локализации: [label], 1, menu" }));
}

TEST_F(DictionaryTest, RebuildsOnlyWhenForcedOrOnLanguageChange)
{
    DTools::DLanguage::Set(SystemLanguage::English);
    DTextSource& d = Make("Columns");
    EXPECT_EQ(d.GetLocalText("title"), "Title");
    DTools::DLanguage::Set(SystemLanguage::Russian);
    d.Init(false);
    EXPECT_EQ(d.GetLocalText("title"), "Title");
    d.Init(true);
    EXPECT_EQ(d.GetLocalText("title"), "Заголовок");
    EXPECT_EQ(d.language, "RU");
}

TEST_F(DictionaryTest, ChangeLanguageHoldsOnlyWithoutRuntimeDefinition)
{
    DTools::DLanguage::Set(SystemLanguage::English);
    DTextSource& fixed = Make("Columns");
    fixed.runtimeLanguageDefinition = false;
    fixed.language = "EN";
    // Before the first build no column is known yet, so the line is logged, but the switch holds.
    fixed.ChangeLanguage("RU");
    EXPECT_EQ(fixed.GetLocalText("title"), "Заголовок");
    EXPECT_EQ(log.Count("Язык сменён"), 1);
    fixed.ChangeLanguage("DE");
    EXPECT_EQ(log.Count("Язык сменён"), 1);
    EXPECT_EQ(fixed.GetLocalText("title"), "Title"); // DE is "" there
    log.Clear();

    fixed.ChangeLanguage("JP"); // not a column of this resource
    EXPECT_EQ(log.Count("Язык сменён на неизвестый, будет использован язык по умолчанию."), 1);
    EXPECT_EQ(fixed.language, "EN");
    EXPECT_EQ(fixed.GetLocalText("title"), "Title");

    DTextSource& runtime = Make("Columns");
    runtime.ChangeLanguage("RU"); // the device language is taken again at the rebuild
    EXPECT_EQ(runtime.GetLocalText("title"), "Title");
}

TEST_F(DictionaryTest, BrokenOrMissingResourceGivesEmptyDictionaryAndOneLine)
{
    DTextSource& broken = Make("Broken");
    EXPECT_EQ(broken.GetLocalText(0), "");
    EXPECT_EQ(broken.KeysTotal(), 0);
    ASSERT_EQ(log.Errors().size(), 1u);
    EXPECT_EQ(log.Errors()[0].rfind("DTextSource: 'Broken' is not well-formed XML at 4:", 0), 0u) << log.Errors()[0];

    log.Clear();
    DTextSource& missing = Make("NoSuchResource");
    EXPECT_EQ(missing.GetLocalText(0), "");
    EXPECT_EQ(log.Errors(),
        (std::vector<std::string> { "DTextSource: no text resource 'NoSuchResource'; the dictionary is empty" }));
    missing.GetLocalText(0); // built once: no second attempt, no second line
    EXPECT_EQ(log.Errors().size(), 1u);
}

TEST_F(DictionaryTest, RefusesDeeplyNestedDocuments)
{
    const int depth = 200000;
    std::string xml = "<texts><a EN=\"x\"/>";
    xml.reserve(depth * 7 + 64);
    for (int i = 0; i < depth; ++i)
        xml += "<d>";
    for (int i = 0; i < depth; ++i)
        xml += "</d>";
    xml += "</texts>";
    DTextSource d; // a dictionary read from a text needs no scene object
    d.InitFromText(xml, "deep.xml");
    EXPECT_EQ(d.KeysTotal(), 0);
    EXPECT_EQ(log.Errors(),
        (std::vector<std::string> {
            "DTextSource: 'deep.xml' is nested deeper than 256 levels; the dictionary is empty" }));
}

TEST(DTextSourceKey, PrintsAndComparesPartByPart)
{
    using Key = DTextSource::Key;
    Key::EqualityComparer eq;
    EXPECT_EQ(Key({ "a", "b", "c" }).ToString(), "[a], b, c");
    EXPECT_EQ(Key(std::string("a")).ToString(), "[a]");
    EXPECT_EQ(Key().ToString(), "");
    EXPECT_EQ(Key(std::vector<std::string> {}).ToString(), "");

    EXPECT_TRUE(eq(Key({ "a", "b" }), Key({ "a", "b" })));
    EXPECT_EQ(eq(Key({ "a", "b" })), eq(Key({ "a", "b" })));
    EXPECT_FALSE(eq(Key({ "a", "b" }), Key({ "a", "B" })));
    EXPECT_FALSE(eq(Key({ "a", "b" }), Key({ "a" })));
    EXPECT_FALSE(eq(Key({ "ab" }), Key({ "a", "b" })));
    EXPECT_FALSE(eq(Key(), Key())); // equal only when both lists exist
    EXPECT_TRUE(eq(Key(std::vector<std::string> {}), Key(std::vector<std::string> {})));

    std::uint32_t expected = 19;
    for (const char* part : { "a", "b" })
        expected = expected * 31u + std::uint32_t(std::hash<std::string> {}(part));
    EXPECT_EQ(eq(Key({ "a", "b" })), expected);
}

TEST_F(DictionaryTest, GlobalDictionaryIsFoundOrCreated)
{
    using DTools::DLocalizationManager;
    quill::Resources::SetRoot(QUILL_SOURCE_ASSETS);
    DTools::DLanguage::Set(SystemLanguage::German);

    // A dictionary held by the scene is found and left unbuilt until its first look-up.
    auto& held = engine.CreateObject("Texts");
    DLocalizationManager& inScene = held.AddComponent<DLocalizationManager>();
    inScene.resource = "Localization";
    EXPECT_EQ(&DLocalizationManager::Instance(), &inScene);
    EXPECT_FALSE(inScene.Inited());
    EXPECT_EQ(inScene.GetLocalText("button_ok"), "Akzeptieren");

    // Without one, an object is created over "Localization" and built at once.
    engine.Destroy(&held);
    engine.RunFrames(1);
    DLocalizationManager& created = DLocalizationManager::Instance();
    EXPECT_EQ(created.Object().Name(), "Auto_DLocalizationManager");
    EXPECT_TRUE(created.Inited());
    EXPECT_EQ(created.resource, "Localization");
    EXPECT_EQ(&DLocalizationManager::Instance(), &created);
    EXPECT_TRUE(log.Errors().empty());
}

TEST_F(DictionaryTest, AppResourceHasEveryKeyInEveryColumn)
{
    quill::Resources::SetRoot(QUILL_SOURCE_ASSETS);
    const SystemLanguage languages[] = { SystemLanguage::English, SystemLanguage::Russian, SystemLanguage::German,
        SystemLanguage::Portuguese, SystemLanguage::Japanese, SystemLanguage::ChineseSimplified };
    int total = -1;
    for (SystemLanguage language : languages) {
        DTools::DLanguage::Set(language);
        DTextSource& d = Make("Localization");
        for (const char* key : { "header_text", "main_text", "main_text_policy", "button_ok" }) {
            EXPECT_FALSE(d.GetLocalText(key).empty()) << key;
        }
        if (total < 0) total = d.KeysTotal();
        EXPECT_EQ(d.KeysTotal(), total) << Device::LanguageName(language);
        EXPECT_EQ(d.LanguageCodes().size(), 6u);
        EXPECT_TRUE(d.ExtraKeys().empty());
    }
    EXPECT_TRUE(log.Lines().empty()); // no duplicates, no missing keys
}

TEST_F(DictionaryTest, SceneHoldsADictionaryOverItsOwnResource)
{
    DTools::DLanguage::Set(SystemLanguage::English);
    std::vector<std::unique_ptr<quill::SceneObject>> roots;
    quill::LoadResult loaded = quill::SceneFile::LoadText(engine, R"({ "objects": [ { "name": "Popup", "components": [
        { "type": "DTextSource", "resource": "Columns", "language": "RU", "runtimeLanguageDefinition": false } ] } ] })",
        "popup.json", roots);
    ASSERT_TRUE(loaded.ok) << loaded.error;
    ASSERT_EQ(roots.size(), 1u);
    DTextSource* d = roots[0]->GetComponent<DTextSource>();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->GetLocalText("title"), "Заголовок");
}
