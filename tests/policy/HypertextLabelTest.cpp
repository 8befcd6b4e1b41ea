// A converted page shown in a real label: the label's glyph vertices give the link areas (a
// link wrapped over two lines has two boxes) and a tap through the pointer opens the link.
#include "platform/ui/Label.h"
#include "platform/ui/UiFixture.h"
#include "policy/DocLoader.h"
#include "policy/HypertextContainer.h"
#include "policy/PolicyTextCache.h"

using quilltest::UiWorld;

namespace {
class LabelLinks : public UiWorld {
protected:
    void TearDown() override
    {
        PolicyTextCache::Unload();
        quill::Device::SetUrlOpener({});
        UiWorld::TearDown();
    }
    void TapScreen(quill::Vec2 screen)
    {
        quill::Input::QueuePointer(quill::PointerEventKind::Down, quill::PointerDispatcher::ToInput(screen));
        Frame();
        quill::Input::QueuePointer(quill::PointerEventKind::Up, quill::PointerDispatcher::ToInput(screen));
        Frame();
    }
};
} // namespace

TEST_F(LabelLinks, WrappedLinkHasTwoBoxesAndTapsOpenIt)
{
    std::vector<std::string> opened;
    quill::Device::SetUrlOpener([&](const std::string& url) {
        opened.push_back(url);
        return true;
    });
    PolicyTextCache::Use(std::make_unique<PolicyTextCache>("2025-11-03",
        "<div id=\"contents\"><style type=\"text/css\"></style><p>Policy</p>"
        "<p><span>Read </span><a href=\"https://quillmere.example/privacy\">the whole privacy policy of the "
        "app</a></p></div>"));

    quill::RectTransform& rt = MakeRect("Text", { 0.5f, 0.5f }, { 0.5f, 0.5f }, { 0, 0 }, { 560, 600 });
    auto& links = rt.Object().AddComponent<HypertextContainer>();
    auto& label = rt.Object().AddComponent<quill::Label>();
    auto& loader = engine.CreateObject("Policy").AddComponent<DocLoader>();
    loader.Init("https://quillmere.example/privacy", quill::Color { 0, 0, 1, 1 }, &links);
    ASSERT_EQ(loader.Result(), true);
    label.SetText(loader.LoadedText());
    Frame();

    ASSERT_EQ(links.HrefInfos().size(), 1u);
    const auto& boxes = links.HrefInfos()[0].boxes;
    ASSERT_EQ(boxes.size(), 2u) << "the link should wrap onto a second line";
    EXPECT_GT(boxes[0].y, boxes[1].y); // the second line lies below the first
    EXPECT_GT(boxes[1].width, 0);

    TapScreen(rt.LocalToScreen(boxes[1].Center()));
    TapScreen(rt.LocalToScreen({ boxes[1].XMax() + 40, boxes[1].Center().y })); // past the link's end
    TapScreen(rt.LocalToScreen(boxes[0].Center()));
    EXPECT_EQ(opened,
        (std::vector<std::string> { "https://quillmere.example/privacy", "https://quillmere.example/privacy" }));
}
