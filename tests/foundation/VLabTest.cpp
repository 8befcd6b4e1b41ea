// The class-wide helpers: searches, splitting, shuffles, number formats, copies, colours and angles.
#include "foundation/VLab.h"

#include "localization/DLanguage.h"
#include "platform/device/Device.h"
#include "platform/log/Log.h"

#include <gtest/gtest.h>
#include <limits>

using namespace quill;

namespace {

TEST(VLab, ParseStringSplitsAtAOneCharacterSeparator)
{
    struct Case {
        std::string text, sep;
        std::vector<std::string> pieces;
    };
    // Leading spaces are dropped from each piece and trailing ones kept, so " b c " gives "b c ".
    // An empty piece before a separator counts, but an empty rest after the last one does not:
    // "a,b," has two pieces, "," has one empty piece, and three spaces have none.
    const Case cases[] = {
        { " a| b c |", "|", { "a", "b c " } }, { "a,,b", ",", { "a", "", "b" } }, { "a,b,", ",", { "a", "b" } },
        { "ab", "ab", { "ab" } }, // a longer separator never matches
        { "   ", ",", {} }, { "x", ",", { "x" } }, { ",", ",", { "" } }, { "раз|два", "|", { "раз", "два" } },
        { "раз·два", "·", { "раз", "два" } }, // a separator outside ASCII is one character too
        { "\xD0|b\xE2,", "|", { "\xD0", "b\xE2," } }, // stray bytes are single characters
    };
    for (const Case& c : cases)
        EXPECT_EQ(VLab::parseString(c.text, c.sep), c.pieces) << c.text;
}

TEST(VLab, ParseStringOfTheEmptyTextLogsAndGivesNothing)
{
    LogCapture log;
    EXPECT_TRUE(VLab::parseString("", "|").empty());
    // Comparing the whole list also proves that the error is logged just once.
    EXPECT_EQ(log.Errors(), (std::vector<std::string> { "Источник, пустая строка" }));
}

TEST(VLab, TimeStringFormats)
{
    DTools::DLanguage::Set(SystemLanguage::English);
    struct Case {
        float time;
        int kol;
        std::string text;
    };
    // The second number picks the format: 2 is minutes, seconds and hundredths, 1 is minutes and
    // seconds, 0 is rounded whole seconds, and the other values tried give the plain number.
    // Minutes never turn into hours, so 6000 seconds are "100:00". For 59.999 the seconds are cut
    // to 59 while 99.9 hundredths round up to 100.
    const Case cases[] = {
        { 75.25f, 2, "01:15:25" },
        { 75.25f, 1, "01:15" },
        { 75.25f, 0, "75" },
        { 75.5f, 0, "76" },
        { 59.999f, 2, "00:59:100" }, // hundredths round up and are not carried
        { 3600, 1, "60:00" },
        { 6000, 1, "100:00" },
        { 75.25f, 3, "75.25" },
        // The general format writes numbers out plainly between the exponents -5 and 9, and in
        // scientific notation with a two-digit exponent beyond them.
        { 100000, 3, "100000" },
        { 0.0001f, 3, "0.0001" },
        { 123456790.0f, 3, "123456790" },
        { -0.25f, 3, "-0.25" },
        { 0, 3, "0" },
        { 1e9f, 3, "1E+09" },
        { 1.5e-5f, 3, "1.5E-05" },
        { -3e20f, 3, "-3E+20" },
        { 1e-30f, 3, "1E-30" },
        // Beyond any integer and the non-numbers: still formatted, never an overflow.
        { 1e20f, 0, "100000002004087734272" },
        { std::numeric_limits<float>::quiet_NaN(), 2, "NaN:NaN:NaN" },
        { std::numeric_limits<float>::infinity(), 3, "∞" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(VLab::timeString(c.time, c.kol), c.text) << c.time << " " << c.kol;
    DTools::DLanguage::Set(SystemLanguage::Russian);
    // Russian writes the decimal sign as a comma, and 7 falls to the same plain format as 3.
    EXPECT_EQ(VLab::timeString(75.25f, 7), "75,25");
    // Language and device settings are shared by the whole process, so they are put back for the
    // tests that follow.
    Device::Reset();
    DTools::DLanguage::Reset();
}

TEST(VLab, StringFloatKeepsTheLeadingNumber)
{
    // Digits are gathered across other characters, so "a1b2" gives "12". The first dot is kept and
    // a second one ends the number: "1.2.3" gives "1.2", not "1.23". The result stays text, which
    // is why ".5" and "7." come back unchanged.
    const std::pair<std::string, std::string> cases[] = {
        { "abc12.5kg", "12.5" },
        { "1.2.3", "1.2" },
        { "no digits", "" },
        { "", "" },
        { ".5", ".5" },
        { "7.", "7." },
        { "цена 3.50 руб", "3.50" },
        { "a1b2", "12" },
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(VLab::StringFloat(in), out) << in;
}

TEST(VLab, FindChildObjSearchesItselfAndSwitchedOffChildrenDepthFirst)
{
    Engine engine;
    SceneObject& root = engine.CreateObject("root");
    SceneObject& a = engine.CreateObject("a", &root);
    SceneObject& deep = engine.CreateObject("lock", &a);
    SceneObject& b = engine.CreateObject("lock", &root);
    // Switching off the parent takes `deep` out of the active scene too, yet the search still has
    // to find it.
    a.SetActive(false);
    EXPECT_EQ(VLab::findChildObj(&root, "root"), &root);
    EXPECT_EQ(VLab::findChildObj(&root, "lock"), &deep); // before the later sibling
    EXPECT_EQ(VLab::findChildObj(&b, "lock"), &b);
    EXPECT_EQ(VLab::findChildObj(&root, "Lock"), nullptr);
}

TEST(VLab, DestroyAllChildSparesTheExceptionAndActsAtTheEndOfTheFrame)
{
    Engine engine;
    SceneObject& root = engine.CreateObject("root");
    engine.CreateObject("a", &root);
    SceneObject& keep = engine.CreateObject("keep", &root);
    engine.CreateObject("c", &root);
    VLab::destroyAllChild(&root, &keep);
    // Destruction is deferred: the children are still counted until the frame has run, so code
    // that rebuilds a list in the same frame sees the old ones as well.
    EXPECT_EQ(root.ChildCount(), 3);
    engine.Frame(0.016f);
    ASSERT_EQ(root.ChildCount(), 1);
    EXPECT_EQ(root.Child(0), &keep);
    VLab::destroyAllChild(&root);
    engine.Frame(0.016f);
    EXPECT_EQ(root.ChildCount(), 0);
}

TEST(VLab, RandomHelpers)
{
    // A fixed seed makes the draws, and so the checks that depend on chance, the same on each run.
    Random::Seed(1);
    std::vector<int> list { 1, 2, 3, 4, 5, 6 };
    VLab::mixList(list);
    std::vector<int> sorted = list;
    // Sorting a copy shows that the shuffle neither loses nor repeats an element; the new order
    // itself is not checked.
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, (std::vector<int> { 1, 2, 3, 4, 5, 6 }));
    // An empty list yields a default value instead of an index error.
    EXPECT_EQ(VLab::randomElement(std::vector<std::string> {}), "");
    EXPECT_EQ(VLab::randomElement(std::vector<int> { 9 }), 9);
    for (int i = 0; i < 1000; ++i)
        EXPECT_TRUE(VLab::Rbool(1));
    int trueAtZero = 0;
    for (int i = 0; i < 1000; ++i)
        trueAtZero += VLab::Rbool(0) ? 1 : 0;
    EXPECT_LT(trueAtZero, 3); // only an exact 0 draw
}

TEST(VLab, GeometryHelpers)
{
    EXPECT_FLOAT_EQ(VLab::AngleForTwoPoint(Vec2 { 0, 1 }, Vec2 { 0, 0 }, 0), 90.0f);
    // The direction runs from the second point to the first and the last argument is added to it:
    // (-1, 0) lies at 180 degrees, and 180 - 90 = 90.
    EXPECT_NEAR(VLab::AngleForTwoPoint(Vec2 { -1, 0 }, Vec2 { 0, 0 }, -90), 90.0f, 1e-3);
    Color c = VLab::Alpha({ 0.1f, 0.2f, 0.3f, 1 }, 0.5f);
    EXPECT_EQ(c, (Color { 0.1f, 0.2f, 0.3f, 0.5f }));
}

TEST(VLab, FirstSublingAndSpawn)
{
    Engine engine;
    SceneObject& p = engine.CreateObject("p");
    SceneObject& a = engine.CreateObject("a", &p);
    SceneObject& b = engine.CreateObject("b", &p);
    EXPECT_EQ(VLab::FirstSubling({ &b, &a, &b }), 1);
    EXPECT_THROW(VLab::FirstSubling({}), std::invalid_argument);

    a.SetLocalRotation({ 0, 0, 30 });
    // Moving the grandparent makes world and local positions differ, so the check below can tell
    // which one spawnObj sets: world (5, 5) is local (-95, 5) under `b`.
    p.SetLocalPosition({ 100, 0, 0 });
    SceneObject* copy = VLab::spawnObj(&a, &b, { 5, 5, 0 }, { 2, 2, 2 }, false);
    EXPECT_EQ(copy->Parent(), &b);
    EXPECT_EQ(copy->LocalScale(), (Vec3 { 2, 2, 2 }));
    // The original is turned by 30 degrees, so a zero here shows that the copy did not take over
    // its rotation when the last argument is false.
    EXPECT_EQ(copy->LocalRotation(), (Vec3 {}));
    EXPECT_EQ(copy->WorldPosition(), (Vec3 { 5, 5, 0 }));
    SceneObject* plain = VLab::spawnObj(&a, &b);
    EXPECT_EQ(plain->LocalPosition(), (Vec3 {}));
    EXPECT_EQ(plain->Name(), "a(Clone)");
}

} // namespace
