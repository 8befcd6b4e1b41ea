// The policy converter: paragraphs, spans, lists and bullets, style-sheet rules and quirks,
// links and redirect notices, the header split, character references, and malformed pages.
#include "policy/DocLoader.h"

#include "platform/log/Log.h"
#include "platform/resources/Resources.h"
#include "platform/scene/Engine.h"
#include "platform/ui/Markup.h"
#include "policy/HypertextContainer.h"
#include "policy/PolicyTextCache.h"

#include <gtest/gtest.h>

namespace {

// Wraps the style sheet and the body in the shape the converter expects, with the style element
// first in the contents div. It is all one line, so tests that check positions count from it: the
// style text starts at column 55, and with an empty style the body starts at column 63.
std::string Page(std::string_view css, std::string_view body)
{
    return "<html><body><div id=\"contents\"><style type=\"text/css\">" + std::string(css) + "</style>"
        + std::string(body) + "</div></body></html>";
}

const quill::Color kBlue { 0, 0, 1, 1 };

// A loader and a label's link container in a scene; no cached page unless a test gives one.
class PolicyTest : public ::testing::Test {
protected:
    // The cache is shared by the whole program. The constructor replaces it with none, so that
    // Init finds no page, and the destructor unloads whatever a test put there, so that it does
    // not leak into the next one.
    PolicyTest() { PolicyTextCache::Use(nullptr); }
    ~PolicyTest() override { PolicyTextCache::Unload(); }
    DocLoader& NewLoader() { return engine.CreateObject("Policy").AddComponent<DocLoader>(); }

    // Converts a page whose first paragraph is the header "Title".
    void Convert(std::string_view css, std::string_view body)
    {
        loader.Init("", kBlue, &links); // no cache: this only takes the colour and the container
        loader.Parse(Page(css, "<p>Title</p>" + std::string(body)));
    }

    // The engine must stay declared first: members are built in this order, and both the loader
    // and the link container are created in it.
    quill::Engine engine;
    DocLoader& loader = NewLoader();
    HypertextContainer& links = engine.CreateObject("Label").AddComponent<HypertextContainer>();
};

// One conversion: a style sheet, the body after the title paragraph, and the text it must give.
struct TextCase {
    const char* name;
    const char* css;
    const char* body;
    const char* expected; // LoadedText
};

class ConverterText : public PolicyTest, public ::testing::WithParamInterface<TextCase> { };

} // namespace

// The title paragraph takes the header line, so the row's own output is the whole of LoadedText.
// Rows that lose text must still succeed without an error: leaving the accepted subset ends a
// paragraph, list or document quietly.
TEST_P(ConverterText, GivesTheText)
{
    quill::LogCapture log;
    Convert(GetParam().css, GetParam().body);
    EXPECT_EQ(loader.Result(), true);
    EXPECT_EQ(loader.LoadedHeader(), "Title");
    EXPECT_EQ(loader.LoadedText(), GetParam().expected);
    // The streamed message is evaluated when the check fails, that is when there is at least one
    // error, so the index is valid.
    EXPECT_TRUE(log.Errors().empty()) << log.Errors()[0];
}

// Some rows pin down odd results. The dot in "1.15" costs the .c2 rule after it, so x stays plain.
// An outer weight of 400 beats an inner 700, because the outermost declaration wins. " 700" with
// its blank is not 700. References are decoded after the tags are read, so "&lt;b&gt;" ends up as
// a literal <b> in the text and is not taken for an unknown element. "&notit;" decodes its known
// beginning and keeps "it;", while "&#0;" becomes the replacement character.
INSTANTIATE_TEST_SUITE_P(Cases, ConverterText,
    ::testing::Values(TextCase { "TextNextToChildIsDropped", ".c2{font-weight:700}",
                          "<p class=\"c1\">Hello <span class=\"c2\">world</span> again</p>", "<b>world</b>" },
        TextCase { "LeafParagraph", ".c{font-weight:700}", "<p class=\"c\">plain</p>", "<b>plain</b>" },
        TextCase { "BoldInsideItalic", ".c2{font-weight:700;font-style:italic}", "<p><span class=\"c2\">x</span></p>",
            "<i><b>x</b></i>" },
        TextCase { "OuterClassDecorates", ".c1{font-style:italic}", "<p class=\"c1\"><span>x</span></p>", "<i>x</i>" },
        TextCase { "FirstDeclarationWins", ".c1{font-weight:400}.c2{font-weight:700}",
            "<p class=\"c1\"><span class=\"c2\">x</span></p>", "x" },
        TextCase { "SeveralClassesInOrder", ".a{font-style:italic}.b{font-weight:700}",
            "<p><span class=\"a b\">x</span></p>", "<i><b>x</b></i>" },
        TextCase { "RulesOfOneClassMerge", ".a{font-style:italic}.a{font-weight:700}.a{font-style:italic}",
            "<p><span class=\"a\">x</span></p>", "<i><b>x</b></i>" },
        TextCase { "DotInDotlessRuleDropsNextRule", "p{line-height:1.15}.c2{font-weight:700}",
            "<p><span class=\"c2\">x</span></p>", "x" },
        TextCase { "BraceInClassNameDropsRule", "p{margin:0.5em}.c2{font-weight:700}.c3{font-style:italic}",
            "<p><span class=\"c2 c3\">x</span></p>", "<i>x</i>" },
        TextCase { "ValuesAreNotTrimmed", ".a{font-weight: 700}.b{ font-style:italic}",
            "<p><span class=\"a b\">x</span></p>", "x" },
        TextCase { "NestedElementsAndSeveralChildren", ".b{font-weight:700}",
            "<p><span>a</span><span><a class=\"b\">b</a><a>c</a></span><a><span>d</span></a></p>", "a<b>b</b>cd" },
        TextCase { "UnknownElementDropsRestOfParagraph", "",
            "<p><span>a</span><b>b</b><span>c</span></p><p><span>d</span></p>", "a\nd" },
        TextCase {
            "UnknownTopLevelElementEndsDocument", "", "<p><span>a</span></p><div>x</div><p><span>b</span></p>", "a" },
        TextCase {
            "TextBetweenTopLevelElementsIgnored", "", "<p><span>a</span></p> junk <p><span>b</span></p>", "a\nb" },
        TextCase { "EmptyParagraphKeepsItsLine", "", "<p><span>a</span></p><p></p><p><span>b</span></p>", "a\n\nb" },
        TextCase { "BulletList", ".l>li:before{content:\"\\0025cf  \"}",
            "<ul class=\"l\"><li><span>one</span></li><li><span>two</span></li></ul><p><span>after</span></p>",
            "\t\xE2\x97\x8F  one\n\t\xE2\x97\x8F  two\nafter" },
        TextCase { "SecondBulletEscape", ".l>li:before{content:\"\\00208b \"}",
            "<ul class=\"l\"><li class=\"x\"><span>one</span></li></ul>", "\t\xE2\x82\x8B one" },
        TextCase { "ListWithoutBulletHasNoTab", "", "<ul><li><span>one</span></li><li>two</li></ul>", "one\ntwo" },
        TextCase { "LastSubstituteForTheElementWins", ".a>li:before{content:\"A\"}.b>li:after{content:\"B\"}",
            "<ul class=\"a b\"><li><span>x</span></li></ul>", "\tBx" },
        TextCase { "SubstituteWithoutPseudoClass", ".l>li{content:\"*\"}", "<ul class=\"l\"><li>x</li></ul>", "\t*x" },
        TextCase { "SpanDirectlyInList", ".b{font-weight:700}",
            "<ul><span class=\"b\">s</span><li><span>i</span></li></ul>", "<b>s</b>i" },
        TextCase { "UnknownElementInListDropsRest", "", "<ul><li>a</li><p>b</p><li>c</li></ul><p>d</p>", "a\nd" },
        TextCase { "ReferencesDecodedAfterConversion", "",
            "<p><span>&lt;b&gt;x&lt;/b&gt; &amp; &#39;&#x41;&#65; &copy;&notit; &bogus; &#0;</span></p>",
            "<b>x</b> & 'AA \xC2\xA9\xC2\xACit; &bogus; \xEF\xBF\xBD" },
        TextCase { "LinkWithoutHrefStaysPlain", "", "<p><a class=\"x\">plain</a></p>", "plain" },
        TextCase { "LinkIsColoured", "", "<p><span>See </span><a href=\"https://a.example/\">here</a></p>",
            "See <color=#0000FFFF>here</color>" },
        // A "<" right before its ">" is a tag of no name, outside the subset.
        TextCase { "EmptyTagDropsRestOfParagraph", "", "<p><span>a</span><></p><p>d</p>", "a\nd" },
        TextCase { "TwoClassAttributesBothCount", ".a{font-style:italic}.b{font-weight:700}",
            "<p><span class=\"a\" class=\"b\">x</span><span class=\"b\">y</span></p>", "<i><b>x</b></i><b>y</b>" },
        TextCase { "ClassValuesAlikeAreKeptApart", ".axb{font-weight:700}.ayb{font-style:italic}",
            "<p><span class=\"axb\">1</span><span class=\"ayb\">2</span><span class=\"axb\">3</span></p>",
            "<b>1</b><i>2</i><b>3</b>" }),
    [](const auto& instance) { return std::string(instance.param.name); });

// The first paragraph becomes the header and the rest the text. The second Parse on the same
// loader must replace both, leaving no text from the first page.
TEST_F(PolicyTest, SplitsHeaderAtFirstLineFeed)
{
    loader.Parse(Page("", "<p>one</p><p>two</p><p>three</p>"));
    EXPECT_EQ(loader.LoadedHeader(), "one");
    EXPECT_EQ(loader.LoadedText(), "two\nthree");

    loader.Parse(Page("", "<p>only</p>")); // no line feed at all: everything is the header
    EXPECT_EQ(loader.Result(), true);
    EXPECT_EQ(loader.LoadedHeader(), "only");
    EXPECT_EQ(loader.LoadedText(), "");
}

// A rule written as "." with no name applies where the class is missing or empty: paragraphs a and
// c turn bold. The span around b has no class of its own, but its paragraph has class c, so the
// empty name is not looked up.
TEST_F(PolicyTest, ChainWithoutClassReadsTheEmptyClassName)
{
    loader.Parse(Page(".{font-weight:700}", "<p>a</p><p class=\"c\"><span>b</span></p><p class=\"\">c</p>"));
    EXPECT_EQ(loader.LoadedHeader(), "<b>a</b>");
    EXPECT_EQ(loader.LoadedText(), "b\n<b>c</b>");
}

TEST_F(PolicyTest, BodyMustStartWithTheStyleElement)
{
    quill::LogCapture log;
    // A good page first, so that the failing ones below have earlier values to keep.
    loader.Parse(Page("", "<p>one</p><p>two</p>"));
    EXPECT_EQ(loader.FailureReason(), "");
    // The contents tag is 19 characters long, so the body begins at column 20 in each page. In the
    // last one the position is that of the body's start, not of the line feed or the text after
    // it.
    struct {
        const char* page;
        const char* reason; // kept for the tools
    } cases[] = {
        { "<div id=\"contents\"><p>x</p><style type=\"text/css\"></style></div>",
            "the body begins with <p>, not <style type=\"text/css\"> at page:1:20" },
        { "<div id=\"contents\"><style>.a{}</style><p>x</p></div>",
            "the body begins with <style>, not <style type=\"text/css\"> at page:1:20" },
        { "<div id=\"contents\">\nno tags at all</div>",
            "the body at page:1:20 holds no tag; it must begin with <style type=\"text/css\">" },
    };
    for (const auto& c : cases) {
        // The second argument names the page in the messages, as in "page:1:20".
        loader.Parse(c.page, "page");
        EXPECT_EQ(loader.Result(), false) << c.page;
        EXPECT_EQ(loader.FailureReason(), c.reason);
        EXPECT_EQ(loader.LoadedHeader(), "one"); // earlier values are kept
        EXPECT_EQ(loader.LoadedText(), "two");
    }
    EXPECT_TRUE(log.Errors().empty()); // an outcome of the accepted shape, not a fault
}

TEST_F(PolicyTest, LinkAreasCountCharactersOfTheBodyText)
{
    Convert("",
        "<p><a href=\"https://a.example/?x=1&amp;y=2\">L</a><span> and </span>"
        "<a href=\"mailto:me@a.example\">\xD0\x96</a></p>");
    // The areas cover the markup as well: the opening tag is 17 characters, the link text 1 and
    // the closing tag 8, so each link takes 26 characters.
    const std::string open = "<color=#0000FFFF>", close = "</color>";
    ASSERT_EQ(loader.LoadedText(), open + "L" + close + " and " + open + "\xD0\x96" + close);
    const auto& infos = links.HrefInfos();
    ASSERT_EQ(infos.size(), 2u);
    // From the "<" of the opening tag (character 0) to the last character of the closing tag.
    int firstEnd = int(open.size() + 1 + close.size()) - 1;
    EXPECT_EQ(infos[0].startVertexIndex, 0);
    // Four vertices belong to each character. The first link covers characters 0 to 25, so its
    // last vertex is 25 * 4 + 3 = 103.
    EXPECT_EQ(infos[0].endVertexIndex, firstEnd * 4 + 3);
    EXPECT_EQ(infos[0].link, "https://a.example/?x=1&y=2"); // the address the page means
    // The five characters of " and " follow character 25, so the second link starts at character
    // 31, vertex 124, and ends at character 56, vertex 227.
    int secondStart = firstEnd + 1 + 5;
    EXPECT_EQ(infos[1].startVertexIndex, secondStart * 4);
    EXPECT_EQ(
        infos[1].endVertexIndex, (secondStart + int(open.size() + 1 + close.size()) - 1) * 4 + 3); // Ж is one character
    EXPECT_EQ(infos[1].link, "mailto:me@a.example");
}

TEST_F(PolicyTest, EachBodyLinkOpensItsOwnAddressWhenLinksEndUpOnTheHeaderLine)
{
    // A first element that ends without a line feed puts the next element's links on the header
    // line, where they get no area; the body's links must still get their own addresses.
    const std::string open = "<color=#0000FFFF>", close = "</color>";
    // A list whose content is a bare span adds no line feed, so the paragraph after it joins the
    // header line. In the second case links a and b land there and c and d in the body; handing
    // out addresses from the start of the page would give the body a and b.
    struct {
        const char* body;
        std::string header;
        std::vector<std::string> bodyLinks;
    } cases[] = {
        { "<ul><span>Intro</span></ul><p><a href=\"first\">one</a></p><p><a href=\"second\">two</a></p>",
            "Intro" + open + "one" + close, { "second" } },
        { "<ul><span>Intro</span></ul><p><a href=\"a\">1</a><a href=\"b\">2</a></p>"
          "<p><a href=\"c\">3</a><span> </span><a href=\"d\">4</a></p>",
            "Intro" + open + "1" + close + open + "2" + close, { "c", "d" } },
        { "<ul><span>Intro</span></ul><p><span>plain</span></p><p><a href=\"only\">x</a></p>", "Introplain",
            { "only" } },
    };
    for (const auto& c : cases) {
        // Hands the container over again before each page; with no cached page this converts
        // nothing, so the Parse below does the work.
        loader.Init("", kBlue, &links);
        loader.Parse(Page("", c.body));
        ASSERT_EQ(loader.Result(), true) << c.body;
        EXPECT_EQ(loader.LoadedHeader(), c.header) << c.body;
        std::vector<std::string> got;
        // The areas are compared in order, so a swapped or surplus address fails as well as a
        // missing one.
        for (const auto& info : links.HrefInfos())
            got.push_back(info.link);
        EXPECT_EQ(got, c.bodyLinks) << c.body;
    }
}

TEST_F(PolicyTest, LinkAreasCountBadBytesAsTheLabelDoes)
{
    // A page saved in a single-byte code page: its curly quotes (0x93, 0x94) and a surrogate
    // written in UTF-8 are no characters of UTF-8, and the label lays out each such byte as one
    // replacement character, so the link areas after them must count them the same way.
    Convert("", "<p><span>\x93q\x94 \xED\xA0\x80 </span><a href=\"https://a.example/\">l</a></p>");
    const std::string& text = loader.LoadedText();
    std::size_t open = text.find("<color=");
    ASSERT_NE(open, std::string::npos);
    // The expected start is worked out with the label's own decoder, so the test follows its way
    // of counting. Taking the three surrogate bytes for one character would give 6 in place of 8
    // and move the area off the link.
    const int before = int(quill::Markup::DecodeUtf8(std::string_view(text).substr(0, open)).size());
    EXPECT_EQ(before, 8); // the quotes, q, a blank, three bytes of the surrogate, a blank
    ASSERT_EQ(links.HrefInfos().size(), 1u);
    EXPECT_EQ(links.HrefInfos()[0].startVertexIndex, before * 4);
    const int length = int(quill::Markup::DecodeUtf8(std::string_view(text).substr(open)).size());
    // The link runs to the end of the text, so its last character is before + length - 1, and its
    // last vertex is the fourth of that character.
    EXPECT_EQ(links.HrefInfos()[0].endVertexIndex, (before + length - 1) * 4 + 3);
}

TEST_F(PolicyTest, SpelledOutColourTagGetsNoArea)
{
    // The page writes the opening tag in references: more tags than addresses, and the last
    // opening tag has no closing one.
    Convert("", "<p><a href=\"https://a.example/\">L</a><span>&lt;color=#0000FFFF&gt;x</span></p>");
    // One address on the page gives one area, however many opening tags the finished text holds.
    EXPECT_EQ(links.HrefInfos().size(), 1u);
}

TEST_F(PolicyTest, ColourTagRoundsTiesToEvenAndIsKeptForLife)
{
    // Each channel is clamped to 0 to 1, scaled to 255 and written as two hex digits, with alpha
    // last: 0.2 gives 51, which is 33. Ties go to the even number, so 1.5 and 2.5 both become 2.
    struct {
        quill::Color color;
        const char* tag;
    } cases[] = {
        { { 0, 0, 1, 1 }, "<color=#0000FFFF>" },
        { { 0.5f, 0.5f, 0.5f, 1 }, "<color=#808080FF>" }, // 127.5 rounds to 128
        { { 1.5f / 255, 2.5f / 255, 0.2f, 1 }, "<color=#020233FF>" }, // 1.5 -> 2, 2.5 -> 2
        { { 2.0f, -1.0f, 0.0f, 0.0f }, "<color=#FF000000>" }, // clamped
    };
    for (const auto& c : cases) {
        // Every colour needs a new loader, because the first Init fixes the tag; the second one
        // below passes white and must not change it.
        DocLoader& fresh = NewLoader();
        fresh.Init("", c.color, nullptr);
        EXPECT_EQ(fresh.OpenHrefColorTag(), c.tag);
        fresh.Init("", quill::Color { 1, 1, 1, 1 }, nullptr);
        EXPECT_EQ(fresh.OpenHrefColorTag(), c.tag);
        EXPECT_EQ(fresh.CloseHrefColorTag(), "</color>");
    }
}

TEST(DocLoader, ReplacesBothBulletEscapes)
{
    // An escape is replaced wherever it stands, also twice in a row, and the blank after it is
    // kept.
    EXPECT_EQ(DocLoader::ReplaceSpecialChars("\\0025cf a \\00208b\\0025cf"), "\xE2\x97\x8F a \xE2\x82\x8B\xE2\x97\x8F");
    // Both are one digit short of a known escape, so they pass through unchanged.
    EXPECT_EQ(DocLoader::ReplaceSpecialChars("\\0025c \\00208"), "\\0025c \\00208");
}

TEST(DocLoaderTag, ReadsTheFirstTag)
{
    using Tag = DocLoader::Tag;
    using P = DocLoader::Parameter;
    // Three outcomes are told apart. A tag is returned with the position of its "<", so "text <p>"
    // gives 5. Without a "<" the position is npos and there is no fault. A malformed tag gives no
    // tag, but its position and a fault. Blanks alone separate attributes: a tab stays in the
    // tag's name, and a blank between "=" and the quote ends up in the value.
    struct {
        const char* input;
        std::optional<Tag> tag;
        std::size_t at;
        bool fault;
    } cases[] = {
        { "text <p>", Tag::Create(0, "p", {}), 5, false },
        { "</span>", Tag::Create(0, "/span", {}), 0, false }, // an end tag reads as a start tag "/span"
        { "<a href=\"u\" class=\"c d\">", Tag::Create(0, "a", { P::Create("href", "u"), P::Create("class", "c d") }), 0,
            false },
        { "<a  href=\"u\" >", Tag::Create(0, "a", { P::Create("href", "u") }), 0, false },
        { "<a x= \"v\">", Tag::Create(0, "a", { P::Create("x", " \"v") }), 0, false },
        { "<p\tclass=\"c\">", Tag::Create(0, "p\tclass=\"c\"", {}), 0, false },
        { "no tag", std::nullopt, std::string_view::npos, false },
        { "a <p class", std::nullopt, 2, true },
        { "<a href>", std::nullopt, 0, true },
        { "<a href=u>", std::nullopt, 0, true },
        { "<a href=\"u>", std::nullopt, 0, true },
        { "<a href=\"x\"y\">", std::nullopt, 0, true },
    };
    for (const auto& c : cases) {
        // Read takes a view of the input and leaves the rest of it alone, reporting how far along
        // the tag began.
        DocLoader::TagScan scan = Tag::Read(c.input);
        EXPECT_EQ(scan.tag, c.tag) << c.input;
        EXPECT_EQ(scan.at, c.at) << c.input;
        EXPECT_EQ(scan.fault != nullptr, c.fault) << c.input;
    }
}

// Checks that a tag writes itself back as page text, that its length is that of this text, and how
// equality and hashes treat start tags, end tags and the order of attributes.
TEST(DocLoaderTag, TextEqualityAndHash)
{
    using Tag = DocLoader::Tag;
    using P = DocLoader::Parameter;
    Tag div = Tag::Create(0, "div", { P::Create("id", "contents") });
    EXPECT_EQ(div.ToString(), "<div id=\"contents\">");
    EXPECT_EQ(div.Length(), div.ToString().size());
    Tag end = Tag::Create(1, "span", {});
    EXPECT_EQ(std::string(end), "</span>");
    EXPECT_EQ(end.Length(), 7u);
    // The end tag's hash is the bitwise complement of the start tag's, so the two halves of a pair
    // hash differently although they share a name.
    EXPECT_EQ(end.Hash(), ~Tag::Create(0, "span", {}).Hash());
    // Attributes are compared in order; the same two the other way round make a different tag.
    EXPECT_NE(Tag::Create(0, "a", { P::Create("x", "1"), P::Create("y", "2") }),
        Tag::Create(0, "a", { P::Create("y", "2"), P::Create("x", "1") }));
    // A first argument of 1 makes an end tag, as for span above; 2 does not, so the number is not
    // read as "anything but zero".
    EXPECT_EQ(Tag::Create(2, "a", {}).isEnd, false);
}

TEST(DocLoaderCss, ParsesRulesAndMerges)
{
    // The views point into the style text passed to Parse, which must outlive them; here it is a
    // literal.
    std::vector<std::string_view> skipped;
    // The two rules for a become one unit. The second brings the substitute for li:before, its
    // repeated x:1 is dropped, and content and z are added after x and y. The empty rule b still
    // gets a unit, and c keeps w although the piece before it is skipped.
    auto css = DocLoader::CssData::Parse(".a{x:1;y:2}.a>li:before{content:\"*\";x:1;z:3}.b{}.c{oops;w:4;}", &skipped);
    ASSERT_EQ(css.Units().size(), 3u);
    const auto* a = css.Find("a");
    ASSERT_NE(a, nullptr);
    ASSERT_TRUE(a->substitute.has_value());
    EXPECT_EQ(*a->substitute, DocLoader::Parameter::Create("li", "before"));
    std::vector<std::string> names;
    for (const auto& p : a->parameters)
        names.push_back(p.name + "=" + p.value);
    EXPECT_EQ(names, (std::vector<std::string> { "x=1", "y=2", "content=\"*\"", "z=3" }));
    EXPECT_TRUE(css.Find("b")->parameters.empty());
    EXPECT_EQ(css.Find("c")->parameters.size(), 1u);
    EXPECT_EQ(skipped, (std::vector<std::string_view> { "oops" })); // the blank piece after ';' is not listed
    // The value comes back with its quotes still on. An element name the rule does not cover gives
    // an empty string.
    EXPECT_EQ(css.GetSubstitition({ "a" }, "li"), "\"*\"");
    EXPECT_EQ(css.GetSubstitition({ "a" }, "ul"), "");
}

TEST_F(PolicyTest, FollowsRedirectNoticeToTheNamedDiv)
{
    // The contents div is a redirect notice: links first, then a paragraph naming the div to go on
    // with, here v2. The loader moves to that div and converts it as the real document, with its
    // own style sheet. Of the notice's three links, the last one supplies the new address, and
    // none of them may turn up among the areas of the finished text.
    std::string page
        = "<div id=\"contents\"><style type=\"text/css\"></style>"
          "<p><span>Moved: <a href=\"https://old.example/\">x</a><a href=\"https://third.example/\">y</a></span>"
          "<span><a href=\"https://new.example/?a=1&amp;b=2\">here</a></span></p>"
          "<p><span>v2</span></p></div>"
          "<div id=\"v2\"><style type=\"text/css\">.b{font-weight:700}</style>"
          "<p>Title</p><p><span class=\"b\">New</span><a href=\"https://link.example/\">l</a></p></div>";
    // The page has to come through the cache here, because it is Init that reads the cached page
    // and converts it.
    PolicyTextCache::Use(std::make_unique<PolicyTextCache>("2025-01-01", page));
    loader.Init("https://start.example/", kBlue, &links);
    EXPECT_EQ(loader.Result(), true);
    // A later link of the notice replaces the address, decoded as the attribute is read.
    EXPECT_EQ(loader.TextUrl(), "https://new.example/?a=1&b=2");
    EXPECT_EQ(loader.DIV_ID, "v2");
    EXPECT_EQ(loader.LoadedHeader(), "Title");
    EXPECT_EQ(loader.LoadedText(), "<b>New</b><color=#0000FFFF>l</color>");
    // The container holds the link of the converted div alone; the three of the notice are gone.
    ASSERT_EQ(links.HrefInfos().size(), 1u);
    EXPECT_EQ(links.HrefInfos()[0].link, "https://link.example/");

    // Once converted, a second Init changes nothing visible.
    PolicyTextCache::Use(std::make_unique<PolicyTextCache>("2025-01-02", Page("", "<p>Other</p>")));
    // The header and text of the first conversion stay although the cache now holds another page,
    // but the address passed in is still taken over.
    loader.Init("https://again.example/", kBlue, &links);
    EXPECT_EQ(loader.LoadedHeader(), "Title");
    EXPECT_EQ(loader.TextUrl(), "https://again.example/");
}

TEST_F(PolicyTest, RedirectBackToAConvertedDivEnds)
{
    quill::LogCapture log;
    // Four ways to go round in a circle. The first three notices name no new div: no paragraph at
    // all, the div itself, or blanks. The fourth goes on to b, whose own notice names contents
    // again. All must end with a false result and a single error.
    for (std::string next : { "", "<p><span>contents</span></p>", "<p><span>  </span></p>", "<p><span>b</span></p>" }) {
        std::string page = "<div id=\"contents\"><style type=\"text/css\"></style><p><a href=\"https://x/\">go</a></p>"
            + next + "</div><div id=\"b\"><style type=\"text/css\"></style><p><a href=\"https://y/\">back</a></p>"
            + "<p><span>contents</span></p></div>";
        PolicyTextCache::Use(std::make_unique<PolicyTextCache>("2025-01-01", page));
        // A new loader for each page, so that no result is carried over from the round before.
        DocLoader& fresh = NewLoader();
        fresh.Init("", kBlue, nullptr);
        EXPECT_EQ(fresh.Result(), false) << next;
        EXPECT_EQ(log.Count("the redirect notice leads back to"), 1) << next;
        EXPECT_EQ(log.Errors().size(), 1u) << next;
        log.Clear();
    }
}

TEST_F(PolicyTest, AChainOfTooManyRedirectNoticesEndsSayingSo)
{
    quill::LogCapture log;
    std::string page;
    // Builds a chain in which each div's notice names the next. With a limit of 16 the ids are
    // contents and d1 to d17: the step from contents to d1 is the first, d15 to d16 the sixteenth,
    // and d16 to d17 one too many. Since d17 exists, the failure is due to the limit and not to a
    // missing div.
    for (int i = 0; i <= DocLoader::MAX_REDIRECTS + 1; ++i) {
        page += "<div id=\"" + (i == 0 ? std::string("contents") : "d" + std::to_string(i))
            + "\"><style type=\"text/css\"></style><p><a href=\"https://x/\">go</a></p><p><span>d"
            + std::to_string(i + 1) + "</span></p></div>";
    }
    PolicyTextCache::Use(std::make_unique<PolicyTextCache>("2025-01-01", page));
    DocLoader& fresh = NewLoader();
    fresh.Init("", kBlue, nullptr);
    EXPECT_EQ(fresh.Result(), false);
    ASSERT_EQ(log.Errors().size(), 1u);
    EXPECT_NE(log.Errors()[0].find(": more than 16 redirect notices in a row, the last to <div id=\"d17\">"),
        std::string::npos)
        << log.Errors()[0];
    // No div occurs twice, so the chain must not be reported as a circle.
    EXPECT_EQ(log.Count("leads back"), 0);
}

// Both a cache that counts as having no data and no cache at all leave the result without a value.
// That is different from false, which stands for a conversion that was tried and failed.
TEST_F(PolicyTest, WithoutCachedDataNothingHappens)
{
    PolicyTextCache::Use(std::make_unique<PolicyTextCache>("", Page("", "<p>x</p>")));
    loader.Init("u", kBlue, nullptr);
    EXPECT_FALSE(loader.Result().has_value());
    PolicyTextCache::Use(nullptr);
    loader.Init("u", kBlue, nullptr);
    EXPECT_FALSE(loader.Result().has_value());
}

namespace {
// A malformed page and how it must end. The text is compared when the result is true, so the rows
// with a false result leave it empty.
struct FaultCase {
    const char* name;
    std::string page;
    std::optional<bool> result;
    const char* text; // LoadedText when the result is true
    const char* error; // the one error line
};
class ConverterFault : public PolicyTest, public ::testing::WithParamInterface<FaultCase> { };
} // namespace

// A fault in the frame of the page, such as the contents div or the style element, gives false and
// converts nothing. A fault in a later paragraph gives true and keeps what came before it. Either
// way there is one error line with the place of the fault.
TEST_P(ConverterFault, EndsWithOneLine)
{
    quill::LogCapture log;
    loader.Parse(GetParam().page, "page.html");
    EXPECT_EQ(loader.Result(), GetParam().result);
    if (loader.Result() == true) {
        EXPECT_EQ(loader.LoadedHeader(), "Title");
        EXPECT_EQ(loader.LoadedText(), GetParam().text);
    }
    ASSERT_EQ(log.Errors().size(), 1u);
    EXPECT_EQ(log.Errors()[0], GetParam().error);
}

// The positions can be counted out. With an empty style the body starts at column 63; the title
// takes 12 characters and the paragraph with a takes 21, so the next one starts at column 96, and
// the "<" in "1 < 2" stands 11 further on, at 107. In the row of bad declarations the style starts
// at column 55 and "oops" comes 19 characters later, at 74. Three pieces there lack a colon, so
// the first is quoted and the other two are counted; the blank piece is not.
INSTANTIATE_TEST_SUITE_P(Cases, ConverterFault,
    ::testing::Values(FaultCase { "NoBodyDiv", "<div id=\"other\"></div>", false, "",
                          "DocLoader: page.html has no <div id=\"contents\">; nothing converted" },
        FaultCase { "BodyDivNotClosed", "<div id=\"contents\"><style type=\"text/css\"></style><p>x</p>", false, "",
            "DocLoader: the element <div id=\"contents\"> has no </div> at page.html:1:1; nothing converted" },
        FaultCase { "StyleNotClosed", "<div id=\"contents\"><style type=\"text/css\"><p>x</p></div>", false, "",
            "DocLoader: the element <style type=\"text/css\"> has no </style> at page.html:1:20; nothing converted" },
        FaultCase { "MalformedFirstTag", "<div id=\"contents\"><style type=text/css></style></div>", false, "",
            "DocLoader: an attribute value without its two double quotes at page.html:1:20; nothing converted" },
        FaultCase { "MissingEndTag", Page("", "<p>Title</p><p><span>a</span></p>\n<p><span>b</p><p>c</p>"), true, "a",
            "DocLoader: the element <span> has no </span> at page.html:2:4; the text before it is kept" },
        FaultCase { "NotInNormalForm", Page("", "<p>Title</p><p><span>a</span></p><p  class=\"x\">b</p>"), true, "a",
            "DocLoader: the start tag <p class=\"x\"> is not written so at page.html:1:96; the text before it is "
            "kept" },
        FaultCase { "LessThanInText", Page("", "<p>Title</p><p><span>a</span></p><p><span>1 < 2</span></p>"), true, "a",
            "DocLoader: a '<' without '>' at page.html:1:107; the text before it is kept" },
        FaultCase { "BadDeclarations", Page(".b{font-weight:700;oops;;x}.c{y}", "<p>Title</p><p class=\"b\">x</p>"),
            true, "<b>x</b>",
            "DocLoader: the style declaration 'oops' at page.html:1:74 has no ':'; skipped (and 2 more)" }),
    [](const auto& instance) { return std::string(instance.param.name); });

TEST(DocLoaderStandalone, DeepNestingEndsAtTheFirstMissingEndTag)
{
    // Elements of one name cannot nest, so the inner spans have no end tag of their own.
    quill::LogCapture log;
    std::string body = "<p>Title</p><p><span>a</span></p><p>";
    // The first closing tag is taken by the outermost span, so the one inside it is left without
    // an end and stops the conversion. The great depth checks that the converter neither goes down
    // level by level nor reports each span.
    for (int i = 0; i < 100000; ++i)
        body += "<span>";
    body += "x";
    for (int i = 0; i < 100000; ++i)
        body += "</span>";
    body += "</p>";
    // Created without an engine or a scene object, as Parse alone needs neither.
    DocLoader loader;
    loader.Parse(Page("", body));
    EXPECT_EQ(loader.Result(), true);
    EXPECT_EQ(loader.LoadedText(), "a");
    EXPECT_EQ(log.Count("the element <span> has no </span>"), 1);
}

TEST_F(PolicyTest, CommittedAssetConverts)
{
    // Undoes the fixture's choice of no cache, so that Instance loads the real asset.
    PolicyTextCache::Unload();
    PolicyTextCache* cache = PolicyTextCache::Instance();
    ASSERT_NE(cache, nullptr);
    EXPECT_TRUE(cache->HasData());
    EXPECT_EQ(cache->Read(), cache->textData);

    quill::LogCapture log;
    // Runs the whole path on the shipped page: cache, Init, conversion and link areas, with no
    // error logged. The checks below sample a bullet line, nested styles, an apostrophe and the
    // links, so an edit to the asset may need them changed.
    loader.Init("https://quillmere.example/privacy", kBlue, &links);
    EXPECT_EQ(loader.Result(), true);
    EXPECT_TRUE(log.Errors().empty());
    EXPECT_EQ(loader.LoadedHeader(), "<b>Quillmere privacy policy</b>");
    EXPECT_NE(loader.LoadedText().find("\t\xE2\x97\x8F  Whether you have accepted this policy.\n"), std::string::npos);
    EXPECT_NE(loader.LoadedText().find("<i><b>we do not collect"), std::string::npos);
    EXPECT_NE(loader.LoadedText().find("app's own folder"), std::string::npos);
    ASSERT_EQ(links.HrefInfos().size(), 3u);
    EXPECT_EQ(links.HrefInfos()[1].link, "mailto:privacy@qorvel.com");
}

TEST(PolicyTextCache, BrokenAssetGivesNoCacheAndOneLine)
{
    quill::LogCapture log;
    quill::Resources::SetRoot(QUILL_TEST_DATA "/policy");
    EXPECT_EQ(PolicyTextCache::Load("BrokenCache"), nullptr);
    ASSERT_EQ(log.Errors().size(), 1u);
    // rfind with position 0 finds the text at the very start or not at all, so this compares the
    // beginning of the message and leaves the parser's own wording after it open.
    EXPECT_EQ(log.Errors()[0].rfind("PolicyTextCache: 'BrokenCache.json' is not valid JSON: Line 4, Column 1", 0), 0u)
        << log.Errors()[0];
    log.Clear();
    // Valid JSON without usable text is treated differently from broken JSON: a cache object is
    // returned, but it reports no data, and one error is logged.
    auto empty = PolicyTextCache::Load("NoTextCache");
    ASSERT_NE(empty, nullptr);
    EXPECT_FALSE(empty->HasData());
    EXPECT_EQ(log.Errors().size(), 1u);
    // The resource root is shared by the whole program, so it is set back for the tests that load
    // the real assets.
    quill::Resources::SetRoot(QUILL_SOURCE_ASSETS);
}
