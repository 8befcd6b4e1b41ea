// Markup scanning: tags, styles, colours, links, and everything broken staying text.
#include "platform/ui/Markup.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <vector>

using namespace quill;

namespace {

std::string Visible(const MarkupText& t)
{
    std::string out;
    for (const auto& c : t.chars)
        if (!c.markup) out += Markup::EncodeUtf8(c.codepoint);
    return out;
}

} // namespace

TEST(Markup, StylesAndTagCharacters)
{
    const MarkupText t = Markup::Parse("<b>B</b><i>I<b>J</b></i>x");
    ASSERT_EQ(t.chars.size(), 25u); // one entry per source character, tags included
    EXPECT_EQ(Visible(t), "BIJx");
    for (int i : { 0, 1, 2, 4, 5, 6, 7 })
        EXPECT_TRUE(t.chars[i].markup) << i;
    EXPECT_TRUE(t.chars[3].bold);
    EXPECT_FALSE(t.chars[3].italic);
    EXPECT_TRUE(t.chars[11].italic);
    EXPECT_FALSE(t.chars[11].bold);
    EXPECT_TRUE(t.chars[15].bold && t.chars[15].italic); // J
    EXPECT_FALSE(t.chars[24].bold || t.chars[24].italic);
}

TEST(Markup, ColoursNestAndClose)
{
    const MarkupText t
        = Markup::Parse("<color=#FF0000>r<color=#00FF0080>g</color>R</color>n<color=blue>b<COLOR=\"white\">w");
    std::vector<const MarkupChar*> v;
    for (const auto& c : t.chars)
        if (!c.markup) v.push_back(&c);
    ASSERT_EQ(v.size(), 6u);
    EXPECT_EQ(v[0]->color, (Color { 1, 0, 0, 1 }));
    EXPECT_NEAR(v[1]->color.a, 128 / 255.0f, 1e-6);
    EXPECT_EQ(v[1]->color.g, 1.0f);
    EXPECT_EQ(v[2]->color, (Color { 1, 0, 0, 1 })); // back to the outer colour
    EXPECT_FALSE(v[3]->hasColor);
    EXPECT_EQ(v[4]->color, (Color { 0, 0, 1, 1 }));
    EXPECT_EQ(v[5]->color, (Color { 1, 1, 1, 1 }));
}

TEST(Markup, BrokenOrUnknownMarkupIsText)
{
    struct Case {
        const char* source;
        const char* visible;
    };
    const Case cases[] = {
        { "<color=#12>x", "<color=#12>x" }, { "<color=#GGHHII>x", "<color=#GGHHII>x" },
        { "<color=mauve>x", "<color=mauve>x" }, { "<b", "<b" }, { "a < b > c", "a < b > c" }, { "<<b>x", "<x" },
        { "<>", "<>" }, { "</u>", "</u>" }, { "<link=x>y</link>", "<link=x>y</link>" }, // not a link in a plain label
        { "<#ff0000>z</color>", "<#ff0000>z" }, // nor the shorthand; </color> still closes
        { "</b></i></color>t", "t" }, // closing tags with nothing open do nothing
    };
    for (const auto& c : cases)
        EXPECT_EQ(Visible(Markup::Parse(c.source)), c.visible) << c.source;

    const std::string longTag = "<color=" + std::string(Markup::MaxTagLength + 10, 'a') + ">";
    EXPECT_EQ(Visible(Markup::Parse(longTag)), longTag);
}

TEST(Markup, LinksAndShorthandColourInRichText)
{
    const MarkupOptions rich { true };
    const std::string src = "Read <link=https://x.org/p?a=1&b=2><#0099ff>policy</color></link>.";
    const MarkupText t = Markup::Parse(src, rich);
    EXPECT_EQ(Visible(t), "Read policy.");
    ASSERT_EQ(t.links.size(), 1u);
    EXPECT_EQ(t.links[0].id, "https://x.org/p?a=1&b=2");
    // The link runs from the first character after its tag to the last before </link>,
    // the colour tags inside included.
    EXPECT_EQ(t.chars[t.links[0].first].codepoint, U'<');
    EXPECT_EQ(t.chars[t.links[0].last].codepoint, U'>');
    int linked = 0;
    for (const auto& c : t.chars)
        if (!c.markup && c.link == 0) {
            ++linked;
            EXPECT_NEAR(c.color.b, 1.0f, 1e-6);
            EXPECT_NEAR(c.color.g, 0x99 / 255.0f, 1e-6);
        }
    EXPECT_EQ(linked, 6);
    EXPECT_EQ(t.chars.back().link, -1);

    const MarkupText open = Markup::Parse("<link=\"a\">xy", rich); // never closed: to the end
    ASSERT_EQ(open.links.size(), 1u);
    EXPECT_EQ(open.links[0].id, "a");
    EXPECT_EQ(open.links[0].last, static_cast<int>(open.chars.size()) - 1);
    EXPECT_EQ(Visible(Markup::Parse("<link=>x</link>", rich)), "<link=>x");
}

// Thousands of links left open must not put every later character in thousands of ranges (the
// layout walks each range): past the open-link limit a new link ends the innermost one.
TEST(Markup, OpenLinksAreBoundedSoEachCharacterLiesInFewRanges)
{
    const MarkupOptions rich { true };
    std::string src;
    for (int i = 0; i < 5000; ++i)
        src += "<link=l" + std::to_string(i) + ">x";
    const MarkupText t = Markup::Parse(src, rich);
    ASSERT_EQ(t.links.size(), 5000u);
    std::vector<int> cover(t.chars.size() + 1, 0);
    for (const MarkupLink& link : t.links) {
        ASSERT_LE(link.first, link.last + 1);
        ++cover[static_cast<std::size_t>(link.first)];
        --cover[static_cast<std::size_t>(link.last) + 1];
    }
    int depth = 0, deepest = 0;
    for (int c : cover)
        deepest = std::max(deepest, depth += c);
    EXPECT_EQ(deepest, static_cast<int>(Markup::MaxOpenLinks));
    // The first links nest as written and stay open to the end; the last one is the innermost.
    EXPECT_EQ(t.links[0].last, static_cast<int>(t.chars.size()) - 1);
    EXPECT_EQ(t.chars.back().link, 4999);

    // Below the limit, nesting is untouched: the inner link closes, the outer goes on.
    const MarkupText nested = Markup::Parse("<link=a>x<link=b>y</link>z</link>", rich);
    ASSERT_EQ(nested.links.size(), 2u);
    EXPECT_EQ(Visible(nested), "xyz");
    EXPECT_EQ(nested.chars[25].link, 0); // z
    EXPECT_EQ(nested.chars[17].link, 1); // 'y'
}

TEST(Markup, CountsCodePointsAndReplacesBadBytes)
{
    const MarkupText t = Markup::Parse("<b>Привет</b>");
    EXPECT_EQ(t.chars.size(), 13u);
    EXPECT_EQ(t.chars[3].codepoint, U'П');
    EXPECT_TRUE(t.chars[3].bold);

    const std::string bad = std::string("a\xC3") + "b\xE2\x82" + "\xF8\xC0\xAF" + "\xED\xA0\x80";
    const auto cps = Markup::DecodeUtf8(bad);
    // a, (C3 cut short), b, (E2 82 cut short, one each), F8, overlong C0 AF, surrogate ED A0 80
    const std::vector<char32_t> expected { U'a', 0xFFFD, U'b', 0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD,
        0xFFFD };
    EXPECT_EQ(cps, expected);
    EXPECT_EQ(Markup::StripTags("<i>é</i>"), "é");
}
