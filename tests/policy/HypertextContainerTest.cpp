// Link areas from hand-made glyph vertices (four per character, lower-left corner first) and
// taps that open the link.
#include "policy/HypertextContainer.h"

#include "platform/device/Device.h"

#include <gtest/gtest.h>

namespace {

// Quads of width 10 and height 20 for `count` characters per line, lines 30 apart, going down.
std::vector<quill::Vec2> Lines(std::initializer_list<int> charactersPerLine)
{
    std::vector<quill::Vec2> v;
    float top = 0;
    for (int count : charactersPerLine) {
        for (int i = 0; i < count; ++i) {
            float x = i * 10.0f, y = top - 20.0f;
            v.push_back({ x, y });
            v.push_back({ x, y + 20 });
            v.push_back({ x + 10, y + 20 });
            v.push_back({ x + 10, y });
        }
        top -= 30;
    }
    return v;
}

struct Opened {
    Opened()
    {
        quill::Device::SetUrlOpener([this](const std::string& url) {
            urls.push_back(url);
            return true;
        });
    }
    ~Opened() { quill::Device::SetUrlOpener({}); }
    std::vector<std::string> urls;
};

} // namespace

TEST(HypertextContainer, MapsCharactersToVertices)
{
    HypertextContainer c;
    c.AddHref(0, 25, "https://a.example/");
    c.AddHref(7, 7, "mailto:x@a.example");
    ASSERT_EQ(c.HrefInfos().size(), 2u);
    EXPECT_EQ(c.HrefInfos()[0].startVertexIndex, 0);
    EXPECT_EQ(c.HrefInfos()[0].endVertexIndex, 103);
    EXPECT_EQ(c.HrefInfos()[1].startVertexIndex, 28);
    EXPECT_EQ(c.HrefInfos()[1].endVertexIndex, 31);
    c.ResetHrefs();
    EXPECT_TRUE(c.HrefInfos().empty());
}

TEST(HypertextContainer, WrappedLinkGivesOneBoxPerLine)
{
    HypertextContainer c;
    c.AddHref(2, 6, "https://a.example/"); // characters 2..4 on the first line, 0..1 on the second
    c.AddHref(1, 1, "https://b.example/");
    auto vertices = Lines({ 5, 5 });
    c.OnGeometryRebuilt(vertices);
    const auto& boxes = c.HrefInfos()[0].boxes;
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0], (quill::Rect { 20, -20, 30, 20 }));
    // The last vertex of the last character is not walked: the box ends at its upper-right corner.
    EXPECT_EQ(boxes[1], (quill::Rect { 0, -50, 20, 20 }));
    ASSERT_EQ(c.HrefInfos()[1].boxes.size(), 1u);

    // A rebuild recomputes the boxes: on one long line the first link has a single box.
    c.OnGeometryRebuilt(Lines({ 10 }));
    EXPECT_EQ(c.HrefInfos()[0].boxes.size(), 1u);
}

TEST(HypertextContainer, LinksBeyondTheVerticesGetNoBox)
{
    HypertextContainer c;
    c.AddHref(5, 9, "https://far.example/"); // starts past the 5 characters laid out
    c.AddHref(3, 9, "https://cut.example/"); // runs past the end: cut at the last vertex
    c.AddHref(-1, 2, "https://before.example/");
    c.OnGeometryRebuilt(Lines({ 5 }));
    EXPECT_TRUE(c.HrefInfos()[0].boxes.empty());
    ASSERT_EQ(c.HrefInfos()[1].boxes.size(), 1u);
    EXPECT_EQ(c.HrefInfos()[1].boxes[0], (quill::Rect { 30, -20, 20, 20 }));
    EXPECT_TRUE(c.HrefInfos()[2].boxes.empty());
    c.OnGeometryRebuilt({});
    EXPECT_TRUE(c.HrefInfos()[1].boxes.empty());
}

TEST(HypertextContainer, TapOpensTheFirstLinkWhoseBoxHoldsIt)
{
    Opened opened;
    HypertextContainer c;
    c.AddHref(2, 6, "https://a.example/");
    c.AddHref(0, 4, "https://b.example/"); // overlaps the first on line one
    c.OnGeometryRebuilt(Lines({ 5, 5 }));
    EXPECT_TRUE(c.OnTap({ 25, -10 })); // in both: the first entry wins
    EXPECT_TRUE(c.OnTap({ 5, -40 })); // the first link's second line
    EXPECT_TRUE(c.OnTap({ 5, -10 })); // only in the second
    EXPECT_FALSE(c.OnTap({ 45, -40 })); // past the wrapped part
    EXPECT_FALSE(c.OnTap({ 25, -25 })); // between the lines
    EXPECT_EQ(
        opened.urls, (std::vector<std::string> { "https://a.example/", "https://a.example/", "https://b.example/" }));
}
