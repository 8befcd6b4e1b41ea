// Hit testing and the down / drag / up / click rules, driven through the input service.
#include "UiFixture.h"
#include "platform/ui/Button.h"
#include "platform/ui/FadeGroup.h"
#include "platform/ui/HitTestFilter.h"
#include "platform/ui/PointerEvents.h"
#include "platform/ui/Slider.h"

using namespace quill;
using quilltest::UiWorld;

namespace {

// Lets points through on the left half of its rectangle.
class RightHalfOnly : public Component, public HitTestFilter {
public:
    int asked = 0;
    bool IsRaycastLocationValid(Vec2 screenPoint, const Canvas* eventCanvas) override
    {
        ++asked;
        auto p = RectTransform::Of(Object())->ScreenToLocal(screenPoint);
        return eventCanvas && p && p->x > 0;
    }
};

struct Journal {
    std::vector<std::string> lines;
    void Watch(SceneObject& o, const std::string& name, SubscriptionBag& bag)
    {
        auto& events = PointerEvents::For(o);
        events.down.Subscribe([this, name](const PointerEventData&) { lines.push_back(name + ".down"); }).AddTo(bag);
        events.drag.Subscribe([this, name](const PointerEventData&) { lines.push_back(name + ".drag"); }).AddTo(bag);
        events.up.Subscribe([this, name](const PointerEventData&) { lines.push_back(name + ".up"); }).AddTo(bag);
        events.click.Subscribe([this, name](const PointerEventData&) { lines.push_back(name + ".click"); }).AddTo(bag);
    }
    std::vector<std::string> Take() { return std::exchange(lines, {}); }
};

// Two images side by side, left and right of the middle, each journalled under its own name.
class PointerPair : public UiWorld {
protected:
    void Pair(const std::string& left, const std::string& right)
    {
        a = &ImageAt(left, { -200, 0 }, { 200, 200 });
        b = &ImageAt(right, { 200, 0 }, { 200, 200 });
        j.Watch(a->Object(), left, bag);
        j.Watch(b->Object(), right, bag);
    }
    Image* a = nullptr;
    Image* b = nullptr;
    SubscriptionBag bag;
    Journal j;
};

} // namespace

TEST_F(UiWorld, HitTestingFollowsDrawingOrderSwitchesAndFilters)
{
    Image& back = ImageAt("Back", { 0, 0 }, { 600, 600 });
    Image& front = ImageAt("Front", { 0, 0 }, { 300, 300 }); // later sibling: on top
    Image& child
        = ImageAt("Child", { 100, 0 }, { 50, 50 }, &back.Object()); // below Front: Back's child is drawn before Front
    auto hit = [&](Vec2 p) { return PointerDispatcher::HitTest(engine, Screen(p)); };

    EXPECT_EQ(hit({ 0, 0 }), &front);
    EXPECT_EQ(hit({ 100, 0 }), &front);
    EXPECT_EQ(hit({ 250, 0 }), &back);
    EXPECT_EQ(hit({ 400, 0 }), nullptr);

    front.Object().SetSiblingIndex(0); // now drawn first, under Back and its child
    EXPECT_EQ(hit({ 100, 0 }), &child);
    EXPECT_EQ(hit({ 0, 0 }), &back);

    child.acceptsInput = false;
    EXPECT_EQ(hit({ 100, 0 }), &back);
    back.Object().SetActive(false);
    EXPECT_EQ(hit({ 100, 0 }), &front);
    back.Object().SetActive(true);
    back.SetEnabled(false);
    EXPECT_EQ(hit({ 0, 0 }), &front);
    back.SetEnabled(true);

    auto& filter = back.Object().AddComponent<RightHalfOnly>();
    EXPECT_EQ(hit({ -50, 0 }), &front); // rejected by Back's filter: falls through to Front
    EXPECT_EQ(hit({ 50, 0 }), &back);
    EXPECT_EQ(hit({ 250, 0 }), &back);
    EXPECT_EQ(hit({ -250, 0 }), nullptr);
    EXPECT_GT(filter.asked, 0);
    const int asked = filter.asked;
    EXPECT_EQ(hit({ 400, 0 }), nullptr);
    EXPECT_EQ(filter.asked, asked); // only asked for points inside the rectangle

    auto& group = back.Object().AddComponent<FadeGroup>();
    group.blocksInput = false;
    EXPECT_EQ(hit({ 50, 0 }), &front);
}

TEST_F(PointerPair, DownDragUpAndClickRules)
{
    Pair("a", "b");

    Tap({ -200, 0 });
    EXPECT_EQ(j.Take(), (std::vector<std::string> { "a.down", "a.up", "a.click" }));

    // A press that moves off A and comes up over B: drags and the release go to A, no click.
    Pointer(PointerEventKind::Down, { -200, 0 });
    Frame();
    Pointer(PointerEventKind::Move, { 0, 0 });
    Pointer(PointerEventKind::Move, { 200, 0 });
    Frame();
    Pointer(PointerEventKind::Up, { 200, 0 });
    Frame();
    EXPECT_EQ(j.Take(), (std::vector<std::string> { "a.down", "a.drag", "a.drag", "a.up" }));

    // Moving off and back on before the release still clicks.
    Pointer(PointerEventKind::Down, { 200, 0 });
    Pointer(PointerEventKind::Move, { 0, 0 });
    Pointer(PointerEventKind::Move, { 210, 10 });
    Pointer(PointerEventKind::Up, { 210, 10 });
    Frame();
    EXPECT_EQ(j.Take(), (std::vector<std::string> { "b.down", "b.drag", "b.drag", "b.up", "b.click" }));

    // A press on nothing that comes up over A tells nobody.
    Pointer(PointerEventKind::Down, { 0, 500 });
    Pointer(PointerEventKind::Up, { -200, 0 });
    Frame();
    EXPECT_TRUE(j.Take().empty());

    // The pressed object is destroyed before the release: the release goes nowhere.
    Pointer(PointerEventKind::Down, { 200, 0 });
    Frame();
    engine.Destroy(&b->Object());
    Frame();
    Pointer(PointerEventKind::Up, { 200, 0 });
    Frame();
    EXPECT_EQ(j.Take(), (std::vector<std::string> { "b.down" }));
}

// While an owner covers the screen, presses outside it reach nobody, those on it go on as ever;
// the back key can be taken by one reader for the frame.
TEST_F(PointerPair, AnInputOwnerTakesThePointerAndTheBackKeyCanBeTaken)
{
    Pair("below", "cover");
    SceneObject* owner = &b->Object();
    PointerDispatcher::SetInputOwner([&] { return owner; });
    struct Release {
        ~Release() { PointerDispatcher::SetInputOwner(nullptr); } // also when a check fails
    } release;
    Tap({ -200, 0 });
    Tap({ 200, 0 });
    EXPECT_EQ(j.Take(), (std::vector<std::string> { "cover.down", "cover.up", "cover.click" }));
    owner = nullptr; // it went down
    Tap({ -200, 0 });
    EXPECT_EQ(j.Take(), (std::vector<std::string> { "below.down", "below.up", "below.click" }));

    Input::QueueBack();
    Frame();
    EXPECT_TRUE(Input::BackPressed());
    EXPECT_TRUE(Input::TakeBack());
    EXPECT_FALSE(Input::BackPressed());
    EXPECT_FALSE(Input::TakeBack());
}

TEST_F(UiWorld, EventsGoToTheNearestObjectWithAHandlerAndPointerStateIsReadable)
{
    Image& parent = ImageAt("Parent", { 0, 0 }, { 400, 400 });
    auto& button = parent.Object().AddComponent<Button>();
    ImageAt("Icon", { 0, 0 }, { 100, 100 }, &parent.Object()); // no handler of its own
    int clicks = 0;
    SubscriptionBag bag;
    button.onClick.Subscribe([&](Unit) { ++clicks; }).AddTo(bag);

    Pointer(PointerEventKind::Down, { 10, 10 });
    Frame();
    EXPECT_TRUE(PointerDispatcher::PointerWentDown());
    EXPECT_TRUE(PointerDispatcher::PointerHeld());
    EXPECT_EQ(PointerDispatcher::Pressed(), &parent.Object());
    EXPECT_NEAR(PointerDispatcher::PointerPosition().x, Screen({ 10, 10 }).x, 1e-3);
    EXPECT_NEAR(PointerDispatcher::PointerPosition().y, Screen({ 10, 10 }).y, 1e-3);
    EXPECT_EQ(parent.Tint(), button.pressedColor);
    Frame();
    EXPECT_FALSE(PointerDispatcher::PointerWentDown());
    Pointer(PointerEventKind::Up, { 10, 10 });
    Frame();
    EXPECT_TRUE(PointerDispatcher::PointerCameUp());
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(parent.Tint(), button.normalColor);

    button.SetInteractable(false);
    Tap({ 10, 10 });
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(parent.Tint(), button.disabledColor);
    button.interactable = true; // a plain field change shows after the next layout pass
    Frame();
    EXPECT_EQ(parent.Tint(), button.normalColor);
    Tap({ 150, 150 });
    EXPECT_EQ(clicks, 2);
}

TEST_F(UiWorld, SliderFollowsTheDragAndReportsChanges)
{
    RectTransform& bar = MakeRect("Bar", { 0.5f, 0.5f }, { 0.5f, 0.5f }, { 0, 0 }, { 800, 60 });
    bar.Object().AddComponent<Image>();
    RectTransform& fill = MakeRect("Fill", { 0, 0 }, { 1, 1 }, { 0, 0 }, { 0, 0 }, { 0.5f, 0.5f }, &bar.Object());
    auto& slider = bar.Object().AddComponent<Slider>();
    slider.minValue = 10;
    slider.maxValue = 20;
    slider.fillRect = Handle<RectTransform>(&fill);
    std::vector<float> seen;
    SubscriptionBag bag;
    slider.onValueChanged.Subscribe([&](float v) { seen.push_back(v); }).AddTo(bag);

    Pointer(PointerEventKind::Down, { -200, 0 }); // a quarter along
    Frame();
    EXPECT_FLOAT_EQ(slider.Value(), 12.5f);
    EXPECT_FLOAT_EQ(fill.AnchorMax().x, 0.25f);
    Pointer(PointerEventKind::Move, { 1000, 300 }); // off the end, and off the bar: still its drag
    Frame();
    EXPECT_FLOAT_EQ(slider.Value(), 20.0f);
    Pointer(PointerEventKind::Up, { 1000, 300 });
    Frame();
    EXPECT_EQ(seen, (std::vector<float> { 12.5f, 20.0f }));

    slider.SetValue(20.0f); // unchanged: nobody told
    slider.wholeNumbers = true;
    slider.SetValue(13.4f);
    slider.SetValueWithoutNotify(17);
    EXPECT_EQ(seen, (std::vector<float> { 12.5f, 20.0f, 13.0f }));
    EXPECT_FLOAT_EQ(slider.NormalizedValue(), 0.7f);
}
