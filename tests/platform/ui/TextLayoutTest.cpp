// Text layout with the system fonts: four vertices per source character, tags as degenerate
// quads at the pen, wrapping, alignment, link boxes over wrapped links, and glyph rendering.
#include "platform/ui/TextLayout.h"

#include <algorithm>
#include <gtest/gtest.h>

using namespace quill;

namespace {

const Rect Box { -200, -100, 400, 200 }; // a 400 x 200 label with its pivot in the middle

TextSettings Settings(float size = 40)
{
    TextSettings s;
    s.fontSize = size;
    return s;
}

bool Degenerate(const GlyphQuad& q)
{
    return q.corners[0] == q.corners[1] && q.corners[1] == q.corners[2] && q.corners[2] == q.corners[3];
}

float RightEdge(const TextMesh& mesh, int line)
{
    float r = -1e9f;
    for (const auto& q : mesh.quads)
        if (q.line == line && q.glyph) r = std::max(r, q.corners[2].x);
    return r;
}

float LeftEdge(const TextMesh& mesh, int line)
{
    float l = 1e9f;
    for (const auto& q : mesh.quads)
        if (q.line == line && q.glyph) l = std::min(l, q.corners[0].x);
    return l;
}

} // namespace

TEST(TextLayout, FourVerticesPerSourceCharacterAndTagsAtThePen)
{
    ASSERT_TRUE(Font::Available());
    const std::string src = "A<b>B</b><color=red>C</color>";
    const TextMesh mesh = TextLayout::Build(src, {}, Settings(), Box);
    ASSERT_EQ(mesh.quads.size(), src.size());
    ASSERT_EQ(mesh.vertices.size(), src.size() * 4);

    const TextMesh plain = TextLayout::Build("ABC", {}, Settings(), Box);
    const GlyphQuad& b = mesh.quads[4];
    ASSERT_EQ(b.codepoint, U'B');
    EXPECT_EQ(b.face, FontFace::Bold);
    EXPECT_EQ(mesh.quads[20].color, (Color { 1, 0, 0, 1 }));
    // The tag before B sits where A's pen stopped: the baseline, at the start of B's cell.
    for (int i = 1; i <= 3; ++i) {
        EXPECT_TRUE(Degenerate(mesh.quads[i])) << i;
        EXPECT_EQ(mesh.quads[i].glyph, 0u);
    }
    const float penAfterA = plain.quads[1].corners[0].x - Font::Glyph(FontFace::Regular, U'B').minX * 40;
    EXPECT_NEAR(mesh.quads[1].corners[0].x, penAfterA, 1.0f);
    EXPECT_NEAR(mesh.quads[1].corners[0].y, plain.quads[0].corners[0].y, 1.0f); // A sits on the baseline
    // Vertices are the quads' corners, in text order.
    for (std::size_t i = 0; i < mesh.quads.size(); ++i)
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(mesh.vertices[i * 4 + k], mesh.quads[i].corners[k]);
    // Bold takes more room than regular.
    EXPECT_GT(mesh.quads[20].corners[0].x, plain.quads[2].corners[0].x);
}

TEST(TextLayout, WrapsAtSpacesAndInsideWordsTooLongForTheLine)
{
    const std::string words = "alpha beta gamma delta epsilon zeta eta theta iota kappa";
    const TextMesh mesh = TextLayout::Build(words, {}, Settings(), Box);
    EXPECT_GT(mesh.lineCount, 2);
    for (int l = 0; l < mesh.lineCount; ++l) {
        EXPECT_LE(RightEdge(mesh, l), Box.XMax() + 0.5f) << l;
        EXPECT_NEAR(LeftEdge(mesh, l), Box.x, 6.0f) << l;
    }
    // Lines break between words: every word stays on one line.
    for (std::size_t i = 1; i < words.size(); ++i)
        if (words[i] != ' ' && words[i - 1] != ' ') {
            EXPECT_EQ(mesh.quads[i].line, mesh.quads[i - 1].line) << i;
        }
    // Lines go down by the line height.
    const float step = Font::LineHeight(FontFace::Regular) * 40;
    EXPECT_NEAR(mesh.quads[0].corners[0].y - mesh.quads[words.find("eta ") + 5].corners[0].y,
        step * mesh.quads[words.find("eta ") + 5].line, 1.0f);

    const TextMesh longWord = TextLayout::Build(std::string(60, 'W'), {}, Settings(), Box);
    EXPECT_GT(longWord.lineCount, 1);
    EXPECT_LE(RightEdge(longWord, 0), Box.XMax() + 0.5f);

    TextSettings noWrap = Settings();
    noWrap.wrap = false;
    EXPECT_EQ(TextLayout::Build(words, {}, noWrap, Box).lineCount, 1);

    TextSettings spaced = Settings();
    spaced.lineSpacing = 2;
    const TextMesh two = TextLayout::Build("a\nb", {}, spaced, Box);
    EXPECT_EQ(two.lineCount, 2);
    EXPECT_NEAR(two.quads[0].corners[0].y - two.quads[2].corners[0].y, 2 * step, 1.0f);
}

TEST(TextLayout, Alignment)
{
    struct Case {
        HorizontalAlign h;
        VerticalAlign v;
    };
    const Case cases[] = { { HorizontalAlign::Left, VerticalAlign::Top },
        { HorizontalAlign::Center, VerticalAlign::Middle }, { HorizontalAlign::Right, VerticalAlign::Bottom } };
    for (const auto& c : cases) {
        TextSettings s = Settings();
        s.horizontal = c.h;
        s.vertical = c.v;
        const TextMesh m = TextLayout::Build("Hello", {}, s, Box);
        const float left = m.quads[0].corners[0].x, right = m.quads[4].corners[2].x;
        const float top = m.quads[0].corners[1].y, bottom = m.quads[4].corners[0].y;
        if (c.h == HorizontalAlign::Left) {
            EXPECT_NEAR(left, Box.x, 5.0f);
        }
        if (c.h == HorizontalAlign::Center) {
            EXPECT_NEAR(left - Box.x, Box.XMax() - right, 5.0f);
        }
        if (c.h == HorizontalAlign::Right) {
            EXPECT_NEAR(right, Box.XMax(), 5.0f);
        }
        if (c.v == VerticalAlign::Top) {
            EXPECT_NEAR(top, Box.YMax(), 12.0f);
        }
        if (c.v == VerticalAlign::Middle) {
            EXPECT_NEAR((top + bottom) / 2, Box.Center().y, 8.0f);
        }
        if (c.v == VerticalAlign::Bottom) {
            EXPECT_NEAR(bottom, Box.y + (-Font::Descent(FontFace::Regular)) * 40, 2.0f);
        }
    }
}

TEST(TextLayout, LinkVerticesSpanTheLinkTextAndAWrappedLinkHasTwoBoxes)
{
    const MarkupOptions rich { true };
    const std::string src = "Read the <link=policy><#0099ff>privacy policy text</color></link> now";
    const TextMesh one = TextLayout::Build(src, rich, Settings(24), { 0, 0, 1000, 100 });
    ASSERT_EQ(one.links.size(), 1u);
    ASSERT_EQ(one.links[0].boxes.size(), 1u);
    const Rect box = one.links[0].boxes[0];
    const std::size_t p = src.find("privacy"), t = src.find(" text") + 4;
    EXPECT_NEAR(box.x, one.quads[p].corners[0].x, 3.0f);
    EXPECT_NEAR(box.XMax(), one.quads[t].corners[2].x, 3.0f);
    for (std::size_t i = p; i <= t; ++i) {
        EXPECT_EQ(one.quads[i].link, 0) << i;
        EXPECT_GE(one.quads[i].corners[0].x, box.x - 0.01f);
        EXPECT_LE(one.quads[i].corners[2].x, box.XMax() + 0.01f);
    }
    EXPECT_EQ(one.quads[src.find("Read")].link, -1);
    EXPECT_EQ(TextLayout::LinkAt(one, box.Center()), 0);
    EXPECT_EQ(TextLayout::LinkAt(one, { one.quads[0].corners[0].x + 2, box.Center().y }), -1);

    // Narrow enough that "privacy policy" ends the first line and "text" starts the second.
    const float width = one.quads[src.find(" text")].corners[0].x + 2;
    const TextMesh two = TextLayout::Build(src, rich, Settings(24), { 0, 0, width, 100 });
    ASSERT_EQ(two.quads[p].line, 0);
    ASSERT_EQ(two.quads[t].line, 1);
    ASSERT_EQ(two.links[0].boxes.size(), 2u);
    const Rect first = two.links[0].boxes[0], second = two.links[0].boxes[1];
    EXPECT_GT(first.y, second.YMax() - 1.0f); // second line lies below the first
    EXPECT_EQ(TextLayout::LinkAt(two, first.Center()), 0);
    EXPECT_EQ(TextLayout::LinkAt(two, second.Center()), 0);
    // Right of "text" on the second line is "now", not the link.
    EXPECT_EQ(TextLayout::LinkAt(two, { two.quads[src.find("now")].corners[2].x - 1, second.Center().y }), -1);
    // Left of "privacy" on the first line is plain text.
    EXPECT_EQ(TextLayout::LinkAt(two, { two.quads[0].corners[0].x + 1, first.Center().y }), -1);
}

// Links left open over many lines: each line carries boxes of a bounded number of links, so the
// work and the boxes grow with the text, not with links times lines.
TEST(TextLayout, ManyOpenLinksOverManyLinesGiveBoxesLinearInTheText)
{
    std::string src;
    for (int i = 0; i < 3000; ++i)
        src += "<link=a>word ";
    const TextMesh mesh = TextLayout::Build(src, { true }, Settings(20), { 0, 0, 200, 100 });
    int lines = 0;
    for (const GlyphQuad& q : mesh.quads)
        lines = std::max(lines, q.line + 1);
    ASSERT_GT(lines, 100);
    std::size_t boxes = 0;
    for (const TextLink& link : mesh.links)
        boxes += link.boxes.size();
    EXPECT_LE(boxes, mesh.links.size() + Markup::MaxOpenLinks * static_cast<std::size_t>(lines));
}

TEST(TextLayout, CyrillicLatinAndMissingGlyphs)
{
    const TextMesh m = TextLayout::Build("Привет, мир! €한", {}, Settings(), { 0, 0, 2000, 100 });
    ASSERT_EQ(m.quads.size(), 15u);
    for (int i : { 0, 1, 2, 3, 4, 5, 6, 8, 9, 10, 11, 13 })
        EXPECT_EQ(m.quads[i].glyph, m.quads[i].codepoint) << i;
    EXPECT_EQ(m.quads[7].glyph, 0u); // the space draws nothing but has room
    EXPECT_GT(m.quads[7].corners[2].x, m.quads[7].corners[0].x);
    EXPECT_NE(m.quads[14].glyph, 0u); // no Hangul in the face: a replacement glyph is drawn
    EXPECT_NE(m.quads[14].glyph, U'한');
}

TEST(TextLayout, EmptyAndDegenerateInput)
{
    EXPECT_EQ(TextLayout::Build("", {}, Settings(), Box).quads.size(), 0u);
    TextSettings zero = Settings(0);
    const TextMesh m = TextLayout::Build("abc", {}, zero, { 0, 0, 0, 0 });
    EXPECT_EQ(m.vertices.size(), 12u);
    TextSettings nan = Settings(std::nanf(""));
    EXPECT_EQ(TextLayout::Build("a b", {}, nan, Box).vertices.size(), 12u);
}

TEST(Font, RendersACroppedWhiteGlyph)
{
    SDL_Surface* s = Font::RenderGlyph(FontFace::Regular, U'Ж', 48);
    ASSERT_NE(s, nullptr);
    const GlyphMetrics& m = Font::Glyph(FontFace::Regular, U'Ж');
    EXPECT_NEAR(s->w, (m.maxX - m.minX) * 48, 3.0);
    EXPECT_NEAR(s->h, (m.maxY - m.minY) * 48, 3.0);
    SDL_LockSurface(s);
    const auto* px = static_cast<const Uint32*>(s->pixels);
    int inked = 0;
    for (int i = 0; i < s->w * s->h; ++i)
        inked += (px[i] >> 24) > 128;
    SDL_UnlockSurface(s);
    EXPECT_GT(inked, 20);
    SDL_FreeSurface(s);
    EXPECT_EQ(Font::RenderGlyph(FontFace::Regular, U' ', 48), nullptr);
    EXPECT_EQ(Font::RenderGlyph(FontFace::Regular, U'a', 0), nullptr);
}
