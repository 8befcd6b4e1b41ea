// Component hooks and their order, switching, destruction, copies, finding and placement.
#include "platform/log/Log.h"
#include "platform/resources/Resources.h"
#include "platform/time/Time.h"
#include "support/TestComponents.h"

#include <gtest/gtest.h>

using namespace quill;
using quilltest::Journal;
using quilltest::Recorder;

namespace {

// Drives an Engine through scene loads, frames, switching, destruction, copying and reparenting,
// and reads the results from the objects and from the journal that Recorder hooks write. A test
// usually builds objects, gives them recorders through AddRecorder, empties the journal with
// TakeJournal, acts, and compares the lines written since. The journal is shared by all engines
// and tests, so SetUp clears it. Changes asked for inside a hook differ in timing: SetActive acts
// at once, while Destroy and LoadScene wait for the end of the frame.
class SceneLifecycle : public ::testing::Test {
protected:
    // The root is set before the build order is loaded because the order is read from the test
    // data. Clearing the journal here also drops the lines that the previous test's engine wrote
    // while being destroyed, after that test's body had ended.
    void SetUp() override
    {
        Journal().clear();
        Resources::SetRoot(QUILL_TEST_DATA);
        ASSERT_TRUE(engine.LoadBuildOrder().ok);
    }
    // Hands over the lines and leaves the journal empty, so each check sees only what happened
    // since the previous call. Calling it without using the result throws away the lines of the
    // setup.
    std::vector<std::string> TakeJournal() { return std::exchange(Journal(), {}); }
    // Tag and perFrame are set before AddComponent because on an active object the create and
    // enable hooks run inside that call and already write the tag. The object takes ownership; the
    // returned reference is good until the component is destroyed.
    Recorder& AddRecorder(SceneObject& o, std::string tag, bool perFrame = false)
    {
        auto r = std::make_unique<Recorder>();
        r->tag = std::move(tag);
        r->perFrame = perFrame;
        return static_cast<Recorder&>(o.AddComponent(std::move(r)));
    }
    Engine engine;
};

TEST_F(SceneLifecycle, HooksRunInFileOrderAcrossASceneLoad)
{
    ASSERT_TRUE(engine.LoadSceneNow(0).ok);
    // Each component gets create and enable together before the next one gets create.
    EXPECT_EQ(TakeJournal(), (std::vector<std::string> { "a1.create", "a1.enable", "a2.create", "a2.enable" }));

    // A load asked for during a frame waits for its end; the rest of the frame's hooks still run.
    engine.FindObjectOfType<Recorder>()->onFrame = [&](Recorder&) { engine.LoadScene(1); };
    engine.Frame(1 / 60.0f);
    // The other phases go across the whole scene instead: first for both, then frame for both,
    // then both disables before the first destroy. The new scene is created within the same Frame
    // call, so its own first frame comes with the next one.
    EXPECT_EQ(TakeJournal(),
        (std::vector<std::string> { "a1.first", "a2.first", "a1.frame", "a2.frame", "a1.disable", "a2.disable",
            "a1.destroy", "a2.destroy", // the switched-off object never woke up
            "b1.create", "b1.enable" }));
    EXPECT_EQ(engine.ActiveSceneIndex(), 1);
    engine.Frame(1 / 60.0f);
    EXPECT_EQ(TakeJournal(), (std::vector<std::string> { "b1.first", "b1.frame" }));
}

TEST_F(SceneLifecycle, KeptObjectsSurviveSceneLoads)
{
    SceneObject& kept = engine.CreateObject("Kept");
    AddRecorder(kept, "kept");
    // Marked before the first load; the object then outlives both, while A from scene 0 goes when
    // scene 1 comes in.
    engine.KeepOnLoad(kept);
    ASSERT_TRUE(engine.LoadSceneNow(0).ok);
    ASSERT_TRUE(engine.LoadSceneNow(1).ok);
    EXPECT_NE(engine.Find("Kept"), nullptr);
    EXPECT_EQ(engine.Find("A"), nullptr);
    EXPECT_NE(engine.Find("B"), nullptr);
}

TEST_F(SceneLifecycle, FirstFrameComesBeforeTheFirstPerFrameHookEvenWhenEnabledMidFrame)
{
    SceneObject& a = engine.CreateObject("A");
    SceneObject& b = engine.CreateObject("B");
    // Switched off before it gets its recorder, so no create hook runs until a's callback switches
    // it on.
    b.SetActive(false);
    Recorder& ra = AddRecorder(a, "a", true);
    AddRecorder(b, "b", true);
    ra.onFrame = [&](Recorder&) { b.SetActive(true); };
    TakeJournal();
    engine.Frame(0.016f);
    // b woke up inside a's per-frame hook: it gets create/enable at once, its first frame next frame.
    EXPECT_EQ(TakeJournal(), (std::vector<std::string> { "a.first", "a.frame", "b.create", "b.enable" }));
    ra.onFrame = nullptr;
    engine.Frame(0.016f);
    // First-frame hooks run ahead of the frame's per-frame hooks: b.first comes before a.frame
    // although a joined earlier.
    EXPECT_EQ(TakeJournal(), (std::vector<std::string> { "b.first", "a.frame", "b.frame" }));
}

TEST_F(SceneLifecycle, SwitchingOffDisablesEverythingBelowAndComponentsCanBeToggled)
{
    SceneObject& parent = engine.CreateObject("P");
    SceneObject& child = engine.CreateObject("C", &parent);
    Recorder& rc = AddRecorder(child, "c");
    TakeJournal();
    parent.SetActive(false);
    // The child's own switch stays on; only its state in the hierarchy follows the parent, so it
    // comes back when the parent does.
    EXPECT_FALSE(child.ActiveInHierarchy());
    EXPECT_TRUE(child.ActiveSelf());
    rc.SetEnabled(false); // on a switched-off object: no hook
    parent.SetActive(true);
    rc.SetEnabled(true);
    // One line from each side: the disable comes from switching the parent off, the enable from
    // the last SetEnabled. Switching the parent on between them is silent because the component
    // itself was disabled by then.
    EXPECT_EQ(TakeJournal(), (std::vector<std::string> { "c.disable", "c.enable" }));
}

TEST_F(SceneLifecycle, DestructionWaitsForTheEndOfTheFrameAndHandlesReadNoneAfter)
{
    SceneObject& o = engine.CreateObject("Doomed");
    SceneObject& child = engine.CreateObject("Child", &o);
    Recorder& r = AddRecorder(child, "r", true);
    // Handles are the way to ask about these objects after the frame: the plain references o,
    // child and r dangle once the destruction has happened.
    Handle<SceneObject> ho(&o), hc(&child);
    Handle<Recorder> hr(&r);
    // The hook destroys the parent of the object it is running on, so destroying at once would
    // pull the component away from under its own call.
    r.onFrame = [&](Recorder&) { engine.Destroy(&o); };
    TakeJournal();
    engine.Frame(0.016f);
    EXPECT_EQ(TakeJournal(), (std::vector<std::string> { "r.first", "r.frame", "r.disable", "r.destroy" }));
    EXPECT_FALSE(ho);
    EXPECT_FALSE(hc);
    EXPECT_FALSE(hr);
    EXPECT_EQ(engine.Find("Doomed"), nullptr);
}

TEST_F(SceneLifecycle, ObjectsDestroyedInsideAFrameStillRunThatFrame)
{
    SceneObject& a = engine.CreateObject("A");
    SceneObject& b = engine.CreateObject("B");
    Recorder& ra = AddRecorder(a, "a", true);
    AddRecorder(b, "b", true);
    ra.onFrame = [&](Recorder&) { engine.Destroy(&b); };
    engine.Frame(0.016f);
    auto j = TakeJournal();
    // The journal still holds the create and enable lines from the setup, so the test looks for
    // the one line and the last line instead of comparing the whole.
    EXPECT_NE(std::find(j.begin(), j.end(), "b.frame"), j.end());
    EXPECT_EQ(j.back(), "b.destroy");
}

TEST_F(SceneLifecycle, ComponentDestroyedAloneLeavesItsObject)
{
    SceneObject& o = engine.CreateObject("O");
    Recorder& r = AddRecorder(o, "r");
    engine.Destroy(&r);
    EXPECT_EQ(o.GetComponent<Recorder>(), nullptr); // reads as going already
    engine.Frame(0.016f);
    // GetComponent hides the component as soon as Destroy is called, but it leaves the list only
    // at the end of the frame, so the size is checked after it.
    EXPECT_EQ(o.Components().size(), 0u);
    EXPECT_NE(engine.Find("O"), nullptr);
}

TEST_F(SceneLifecycle, InstantiateMakesADeepCopyWithReferencesIntoTheCopy)
{
    SceneObject& original = engine.CreateObject("Item");
    original.SetLocalScale({ 2, 2, 2 });
    SceneObject& icon = engine.CreateObject("icon", &original);
    icon.SetActive(false);
    Recorder& r = AddRecorder(original, "orig");
    // One reference leads to a child of the copied object and the other to an object outside it,
    // since copying treats the two differently.
    r.target = Handle<SceneObject>(&icon);
    r.number = 5;
    SceneObject& outside = engine.CreateObject("Outside");
    r.peer = Handle<Recorder>(&AddRecorder(outside, "outside"));

    SceneObject& copy = engine.Instantiate(original);
    // Only the copied root gets the suffix; the child below keeps its name and its switched-off
    // state.
    EXPECT_EQ(copy.Name(), "Item(Clone)");
    ASSERT_EQ(copy.ChildCount(), 1);
    EXPECT_EQ(copy.Child(0)->Name(), "icon");
    EXPECT_FALSE(copy.Child(0)->ActiveSelf());
    EXPECT_EQ(copy.LocalScale(), (Vec3 { 2, 2, 2 }));
    auto* rc = copy.GetComponent<Recorder>();
    ASSERT_NE(rc, nullptr);
    EXPECT_NE(rc, &r);
    EXPECT_EQ(rc->number, 5);
    EXPECT_EQ(rc->target.Get(), copy.Child(0)); // inside the copy: remapped
    EXPECT_EQ(rc->peer.Get(), outside.GetComponent<Recorder>()); // outside: kept
}

TEST_F(SceneLifecycle, FindingByNamePathAndType)
{
    SceneObject& canvas = engine.CreateObject("Canvas");
    SceneObject& menu = engine.CreateObject("Menu", &canvas);
    SceneObject& hidden = engine.CreateObject("Hidden", &canvas);
    AddRecorder(menu, "m");
    AddRecorder(hidden, "h");
    hidden.SetActive(false);
    // A bare name is found at any depth, here one level down; a name with slashes is a path from
    // the root.
    EXPECT_EQ(engine.Find("Menu"), &menu);
    EXPECT_EQ(engine.Find("Canvas/Menu"), &menu);
    EXPECT_EQ(engine.Find("Hidden"), nullptr);
    EXPECT_EQ(engine.FindIncludingInactive("Canvas/Hidden"), &hidden);
    // The search by type skips switched-off objects unless told otherwise, so Hidden's recorder
    // counts only in the second call.
    EXPECT_EQ(engine.FindObjectsOfType<Recorder>().size(), 1u);
    EXPECT_EQ(engine.FindObjectsOfType<Recorder>(true).size(), 2u);
    EXPECT_EQ(menu.Path(), "Canvas/Menu");
}

TEST_F(SceneLifecycle, ReparentingKeepsWorldOrLocalPlacementAndSiblingOrder)
{
    SceneObject& a = engine.CreateObject("A");
    a.SetLocalPosition({ 100, 0, 0 });
    a.SetLocalScale({ 2, 2, 1 });
    SceneObject& b = engine.CreateObject("B");
    b.SetLocalPosition({ 10, 20, 0 });
    // With true the world placement is kept and the local one worked out from the parent: x is (10
    // - 100) / 2 = -45, y is 20 / 2 = 10, and the scale is 1 / 2.
    b.SetParent(&a, true);
    EXPECT_EQ(b.LocalPosition(), (Vec3 { -45, 10, 0 }));
    EXPECT_EQ(b.WorldPosition(), (Vec3 { 10, 20, 0 }));
    EXPECT_EQ(b.LocalScale(), (Vec3 { 0.5f, 0.5f, 1 }));
    SceneObject& c = engine.CreateObject("C");
    c.SetLocalPosition({ 1, 1, 0 });
    // With false the local values stay and the world ones follow: x is 100 + 1 * 2 = 102, y is 1 *
    // 2 = 2.
    c.SetParent(&a, false);
    EXPECT_EQ(c.WorldPosition(), (Vec3 { 102, 2, 0 }));
    EXPECT_EQ(c.SiblingIndex(), 1);
    // Moving b to the end shifts c from index 1 to 0.
    b.SetAsLastSibling();
    EXPECT_EQ(a.Child(0), &c);
    EXPECT_EQ(b.SiblingIndex(), 1);
    // b is already a child of a, so this would close a loop in the tree; it throws instead.
    EXPECT_THROW(a.SetParent(&b), std::invalid_argument);
}

TEST_F(SceneLifecycle, ParentSwitchedOffIsHonouredWhenMovingUnderIt)
{
    SceneObject& off = engine.CreateObject("Off");
    off.SetActive(false);
    SceneObject& o = engine.CreateObject("O");
    AddRecorder(o, "o");
    TakeJournal();
    o.SetParent(&off);
    EXPECT_FALSE(o.ActiveInHierarchy());
    // Moving under a switched-off parent counts as switching off: one disable and no destroy.
    EXPECT_EQ(TakeJournal(), (std::vector<std::string> { "o.disable" }));
}

TEST_F(SceneLifecycle, AHookThatThrowsIsLoggedAndTheFrameGoesOn)
{
    LogCapture log;
    SceneObject& a = engine.CreateObject("A");
    Recorder& r = AddRecorder(a, "a", true);
    r.onFrame = [](Recorder&) { throw std::out_of_range("index 3"); };
    engine.Frame(0.016f);
    engine.Frame(0.016f);
    // The hook is called again in the second frame, so a throw does not take the component off the
    // per-frame list, and each failure gets its own log line.
    EXPECT_EQ(r.frames, 2);
    EXPECT_EQ(log.Count("Recorder.OnFrame failed: index 3"), 2);
}

} // namespace

TEST_F(SceneLifecycle, PerFrameHooksRunInTheOrderComponentsLastJoined)
{
    // Per-frame hooks run in the order the components joined the per-frame list: at their first
    // frame, or when enabled (or opted in) again later, which moves them to the end.
    struct Case {
        // The change in between runs after all four recorders have joined the list; order is what
        // the frame after it has settled must show.
        const char* what;
        std::function<void(std::vector<Recorder*>&, std::vector<SceneObject*>&)> between;
        std::vector<std::string> order;
    };
    const Case cases[] = {
        { "nothing", [](auto&, auto&) {}, { "a", "b", "c", "d" } },
        { "b disabled and enabled", [](auto& r, auto&) { r[1]->SetEnabled(false), r[1]->SetEnabled(true); },
            { "a", "c", "d", "b" } },
        { "b disabled", [](auto& r, auto&) { r[1]->SetEnabled(false); }, { "a", "c", "d" } },
        { "a opted out and in", [](auto& r, auto&) { r[0]->WantFrames(false), r[0]->WantFrames(true); },
            { "b", "c", "d", "a" } },
        { "c's object switched off and on", [](auto&, auto& o) { o[2]->SetActive(false), o[2]->SetActive(true); },
            { "a", "b", "d", "c" } },
        { "a, b disabled; b, a enabled",
            [](auto& r, auto&) {
                // The order of enabling decides, not that of disabling: b joins again before a, so
                // the list ends in b, a.
                r[0]->SetEnabled(false), r[1]->SetEnabled(false);
                r[1]->SetEnabled(true), r[0]->SetEnabled(true);
            },
            { "c", "d", "b", "a" } },
        { "a's object destroyed", [](auto&, auto& o) { o[0]->Owner().Destroy(o[0]); }, { "b", "c", "d" } },
    };
    for (const Case& c : cases) {
        Engine fresh; // each case starts from a, b, c, d started in that order
        std::vector<Recorder*> recorders;
        std::vector<SceneObject*> objects;
        for (const char* tag : { "a", "b", "c", "d" }) {
            objects.push_back(&fresh.CreateObject(tag));
            recorders.push_back(&AddRecorder(*objects.back(), tag, true));
        }
        // The components join the per-frame list in this frame; without it a change in between
        // would find nothing to reorder.
        fresh.Frame(0.01f);
        c.between(recorders, objects);
        fresh.Frame(0.01f); // a destroy takes effect at the end of this frame
        TakeJournal();
        fresh.Frame(0.01f);
        std::vector<std::string> order;
        // Keeps the per-frame lines and cuts the six characters of ".frame", so "a.frame" gives
        // "a".
        for (const std::string& line : TakeJournal())
            if (line.ends_with(".frame")) order.push_back(line.substr(0, line.size() - 6));
        EXPECT_EQ(order, c.order) << c.what;
    }
}

TEST_F(SceneLifecycle, PerFrameOrderSurvivesTheListBeingCompacted)
{
    // Many components leaving at once make the list drop its holes; the order of the rest holds.
    std::vector<Recorder*> recorders;
    // The object names are all alike; the tags 0 to 59 identify the recorders.
    for (int i = 0; i < 60; ++i)
        recorders.push_back(&AddRecorder(engine.CreateObject("o"), std::to_string(i), true));
    engine.Frame(0.01f);
    // The 30 even ones leave together, which puts a hole next to each one that stays.
    for (int i = 0; i < 60; i += 2)
        recorders[std::size_t(i)]->SetEnabled(false);
    engine.Frame(0.01f);
    // Enabled from 58 down to 0, so that a list which fell back to creation order would show.
    for (int i = 58; i >= 0; i -= 2)
        recorders[std::size_t(i)]->SetEnabled(true);
    TakeJournal();
    engine.Frame(0.01f);
    std::vector<std::string> order, expected;
    for (const std::string& line : TakeJournal())
        if (line.ends_with(".frame")) order.push_back(line.substr(0, line.size() - 6));
    // First the odd ones that never left, 1 to 59, then the even ones in the order they came back,
    // 58 to 0.
    for (int i = 1; i < 60; i += 2)
        expected.push_back(std::to_string(i));
    for (int i = 58; i >= 0; i -= 2)
        expected.push_back(std::to_string(i));
    EXPECT_EQ(order, expected);
}
