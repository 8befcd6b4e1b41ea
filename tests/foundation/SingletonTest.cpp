// Single-instance components: finding, building, duplicates, announcements, and listeners changed from many threads.
#include "foundation/Singleton.h"

#include "platform/log/Log.h"
#include "platform/resources/Resources.h"
#include "platform/scene/ComponentRegistry.h"

#include <gtest/gtest.h>

using namespace quill;

namespace Ads {
// Counts its OnCreate runs, so that a second creation would show. It sits in a namespace because
// the holder's name must carry the full type name, with a dot for the colons.
class Probe : public Singleton<Probe> {
public:
    int created = 0;

protected:
    void OnCreate() override { ++created; }
};
} // namespace Ads

class Placed : public Singleton<Placed> { };

// Names a template that cannot be found, which leads to the fallback with an empty holder.
class FromTemplate : public Singleton<FromTemplate> {
public:
    static TemplateAttribute Template() { return TemplateAttribute("no/such/template"); }
};

// Its template is reported as an error in broken.json, so it covers the other way to the same
// fallback.
class FromBrokenTemplate : public Singleton<FromBrokenTemplate> {
public:
    static TemplateAttribute Template() { return TemplateAttribute("broken"); }
};

namespace Ads {
// No name in the attribute: the template is looked up under the full type name.
class Banner : public Singleton<Banner> {
public:
    static TemplateAttribute Template() { return TemplateAttribute(); }
};
} // namespace Ads

// Initialising this variable runs the lambda at program start, so both components are registered
// before the tests run. The value itself carries no meaning.
static const bool registeredSingletonTest = [] {
    RegisterComponent<Ads::Probe>("Ads.Probe");
    RegisterComponent<Placed>("Placed");
    return true;
}();

namespace {

TEST(Singleton, CreatesOneHolderNamedAfterTheFullTypeNameAndKeepsReturningIt)
{
    Engine engine;
    EXPECT_FALSE(Ads::Probe::IsAwake());
    Ads::Probe* p = Ads::Probe::Instance();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->Object().Name(), "Ads.Probe");
    EXPECT_EQ(p->created, 1); // its creation ran before Instance returned
    EXPECT_TRUE(Ads::Probe::IsAwake());
    EXPECT_EQ(Ads::Probe::Instance(), p);
    EXPECT_EQ(engine.FindAllNamed("Ads.Probe", true).size(), 1u);
    engine.Destroy(&p->Object());
    // A frame runs after Destroy, so the checks below describe the state after that frame and not
    // straight after the call.
    engine.Frame(0.016f);
    EXPECT_FALSE(Ads::Probe::IsAwake());
    EXPECT_FALSE(Ads::Probe::IsAwake()); // reading it created nothing
    EXPECT_EQ(engine.Find("Ads.Probe"), nullptr);
}

TEST(Singleton, AddsItselfToAnObjectOfItsNameOrCloneName)
{
    for (const char* name : { "Ads.Probe", "Ads.Probe(Clone)" }) {
        // Each name gets its own engine. The second round passes only if the instance of the first
        // engine is no longer returned.
        Engine engine;
        SceneObject& holder = engine.CreateObject(name);
        Ads::Probe* p = Ads::Probe::Instance();
        EXPECT_EQ(&p->Object(), &holder) << name;
    }
}

TEST(Singleton, TwoPlacedInstancesFailOnceThenTheFirstIsReturned)
{
    Engine engine;
    SceneObject& a = engine.CreateObject("a");
    Placed& first = a.AddComponent<Placed>();
    engine.CreateObject("b").AddComponent<Placed>();
    EXPECT_FALSE(Placed::IsAwake()); // nothing registers at creation
    try {
        Placed::Instance();
        // FAIL returns from the test rather than throwing, so the catch below cannot swallow it.
        FAIL() << "expected an error";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), "Too many (2) Placed");
    }
    // The error comes once. The next request settles on the instance that was added first.
    EXPECT_EQ(Placed::Instance(), &first);
}

TEST(Singleton, BuildsItsHolderFromTheTemplateItNames)
{
    // The root is shared by the whole test program, so it is set back at the end.
    Resources::SetRoot(std::string(QUILL_TEST_DATA) + "/foundation");
    Engine engine;
    Ads::Banner* banner = Ads::Banner::Instance();
    // The clone ending shows that the holder came from the template; an empty holder carries the
    // bare type name, as the next test checks.
    EXPECT_EQ(banner->Object().Name(), "Ads.Banner(Clone)");
    ASSERT_EQ(banner->Object().ChildCount(), 1);
    EXPECT_EQ(banner->Object().Child(0)->Name(), "Badge");
    EXPECT_EQ(Ads::Banner::Instance(), banner);
    Resources::SetRoot(QUILL_SOURCE_ASSETS);
}

TEST(Singleton, AMissingOrBrokenTemplateLogsOneLineAndAnEmptyHolderIsMade)
{
    Resources::SetRoot(std::string(QUILL_TEST_DATA) + "/foundation");
    Engine engine;
    LogCapture log;
    FromTemplate* f = FromTemplate::Instance();
    EXPECT_EQ(f->Object().Name(), "FromTemplate");
    EXPECT_EQ(f->Object().ChildCount(), 0);
    FromBrokenTemplate* b = FromBrokenTemplate::Instance();
    EXPECT_EQ(b->Object().Name(), "FromBrokenTemplate");
    // One line for each Instance call, in call order. The count is asserted first because the
    // lines are then read by index.
    ASSERT_EQ(log.Errors().size(), 2u);
    EXPECT_NE(log.Errors()[0].find("no/such/template"), std::string::npos) << log.Errors()[0];
    EXPECT_NE(log.Errors()[1].find("broken.json:"), std::string::npos) << log.Errors()[1];
    Resources::SetRoot(QUILL_SOURCE_ASSETS);
}

TEST(Singleton, AnnouncesEverySwitchOnAndOffAndActivateMovesUnderAParentInPlace)
{
    Engine engine;
    std::vector<std::string> heard;
    int a = Ads::Probe::onActivated.Add([&](bool on, const std::type_info& t) {
        heard.push_back(std::string(on ? "on " : "off ") + (t == typeid(Ads::Probe) ? "Probe" : "?"));
    });
    int b = Ads::Probe::OnActivated.Add([&](bool on) { heard.push_back(on ? "On" : "Off"); });
    Ads::Probe* p = Ads::Probe::Instance();
    p->Object().SetLocalPosition({ 10, 10, 0 });
    p->Object().SetActive(false);
    SceneObject& parent = engine.CreateObject("Parent");
    parent.SetLocalPosition({ 4, 0, 0 });
    EXPECT_EQ(Ads::Probe::Activate(&parent), p);
    EXPECT_EQ(p->Object().Parent(), &parent);
    // The world position is kept: under a parent at x = 4 the local x becomes 6, and the object
    // stays at 10.
    EXPECT_EQ(p->Object().WorldPosition(), (Vec3 { 10, 10, 0 }));
    // Three switches give two entries each: creation, SetActive(false) and Activate. The list that
    // also passes the type is called before the plain one.
    EXPECT_EQ(heard, (std::vector<std::string> { "on Probe", "On", "off Probe", "Off", "on Probe", "On" }));
    Ads::Probe::onActivated.Remove(a);
    Ads::Probe::OnActivated.Remove(b);
    // This switch would add two more entries if either listener were still in place.
    p->Object().SetActive(false);
    EXPECT_EQ(heard.size(), 6u);
}

TEST(Singleton, SetParentMakesTheNamedObjectWhenMissingAndKeepsLocalPlacement)
{
    Engine engine;
    Ads::Probe* p = Ads::Probe::Instance();
    p->Object().SetLocalPosition({ 3, 3, 0 });
    p->SetParent(std::nullopt);
    EXPECT_EQ(p->Object().Parent(), nullptr);
    p->SetParent(std::string("Holder"));
    SceneObject* holder = engine.Find("Holder");
    ASSERT_NE(holder, nullptr);
    EXPECT_EQ(holder->Parent(), nullptr);
    EXPECT_EQ(p->Object().Parent(), holder);
    // Unlike Activate, SetParent carries the local position over unchanged.
    EXPECT_EQ(p->Object().LocalPosition(), (Vec3 { 3, 3, 0 }));
}

TEST(Singleton, CallbackListsTakeChangesFromManyThreads)
{
    // Four threads add 200 listeners each and remove every other one again at once: a lost
    // update shows as a kept listener missing or a removed one still called.
    constexpr int Threads = 4, PerThread = 200;
    // Sized once and never grown, because atomics cannot be moved.
    std::vector<std::atomic<int>> calls(Threads * PerThread);
    std::vector<std::thread> threads;
    for (int t = 0; t < Threads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < PerThread; ++i) {
                // Each listener has its own counter: thread 3 with i = 199 uses slot 799, the last
                // one. PerThread is even, so a slot is odd exactly when its i is odd, which the
                // check below relies on.
                int slot = t * PerThread + i;
                // The slot is copied because it ends with the loop pass, while the counters are
                // shared and outlive the threads.
                int id = Placed::OnActivated.Add([&calls, slot](bool) { ++calls[std::size_t(slot)]; });
                if (i % 2) Placed::OnActivated.Remove(id);
            }
        });
    }
    for (auto& th : threads)
        th.join();
    // Called after all threads have joined, so each remaining listener must count exactly once.
    Placed::OnActivated.Invoke(true);
    // The list is static and its listeners refer to the local counters, so they must go before the
    // test ends.
    Placed::OnActivated.Clear();
    int kept = 0;
    for (int slot = 0; slot < Threads * PerThread; ++slot) {
        int expected = slot % 2 ? 0 : 1;
        EXPECT_EQ(calls[std::size_t(slot)].load(), expected) << "listener " << slot;
        kept += calls[std::size_t(slot)].load();
    }
    EXPECT_EQ(kept, Threads * PerThread / 2);
}

} // namespace
