// How script lines split into words: comments, quotes, escapes, and the line numbers of errors.
#include "host/script/ScriptParser.h"

#include <gtest/gtest.h>

using namespace quill;

// The input mixes line endings on purpose: one line ends in CRLF, and the last has no newline at
// all and must still be parsed.
TEST(ScriptParser, SplitsWordsKeepsLineNumbersAndDropsComments)
{
    const char* text = "# a whole-line comment\n"
                       "\n"
                       "tap Canvas/Menu/PlayButton   # after a command\n"
                       "  expect text Title \"Hello, \\\"world\\\" \\\\ #1\"\r\n"
                       "drag Slider -40.5 0 0.25\n"
                       "expect log \"\"";
    ScriptParseResult r = ScriptParser::Parse(text, "s.txt");
    ASSERT_TRUE(r.ok) << r.error;
    ASSERT_EQ(r.script.lines.size(), 4u);
    EXPECT_EQ(r.script.lines[0].number, 3);
    EXPECT_EQ(r.script.lines[0].words, (std::vector<std::string> { "tap", "Canvas/Menu/PlayButton" }));
    EXPECT_EQ(r.script.lines[0].text, "tap Canvas/Menu/PlayButton");
    EXPECT_EQ(r.script.lines[1].number, 4);
    EXPECT_EQ(
        r.script.lines[1].words, (std::vector<std::string> { "expect", "text", "Title", "Hello, \"world\" \\ #1" }));
    EXPECT_EQ(r.script.lines[2].words.size(), 5u);
    // An empty pair of quotes is a word of its own, so the line keeps three words.
    EXPECT_EQ(r.script.lines[3].words, (std::vector<std::string> { "expect", "log", "" }));
}

TEST(ScriptParser, ReportsBrokenQuotesWithFileAndLine)
{
    struct Case {
        const char* text;
        const char* error;
    } cases[] = {
        { "tap A\nexpect text T \"open", "s.txt:2: unterminated quoted text" },
        { "expect text T \"a\"b", "s.txt:1: text after a closing quote" },
        { "\n\ntap a\"b", "s.txt:3: quote inside a word" },
    };
    for (const Case& c : cases) {
        ScriptParseResult r = ScriptParser::Parse(c.text, "s.txt");
        EXPECT_FALSE(r.ok) << c.text;
        EXPECT_EQ(r.error, c.error);
    }
    // A file that cannot be opened is reported through the same result type, with its path in the
    // message.
    ScriptParseResult missing = ScriptParser::ParseFile("/nonexistent/run.script");
    EXPECT_FALSE(missing.ok);
    EXPECT_NE(missing.error.find("/nonexistent/run.script"), std::string::npos);
}

TEST(ScriptParser, ReadsOnlyWholePlainNumbers)
{
    float f = 0;
    long long n = 0;
    EXPECT_TRUE(ScriptParser::ReadFloat("0.25", f));
    EXPECT_FLOAT_EQ(f, 0.25f);
    EXPECT_TRUE(ScriptParser::ReadFloat("-3e2", f));
    EXPECT_FLOAT_EQ(f, -300.0f);
    // C's strtof would take the nan, inf, hex and leading-space forms and stop quietly at the s,
    // so these pin a stricter rule. 1e99 is beyond the range of a float.
    for (const char* bad : { "", "1.5s", "nan", "inf", "0x10", "1e99", " 1" })
        EXPECT_FALSE(ScriptParser::ReadFloat(bad, f)) << bad;
    EXPECT_TRUE(ScriptParser::ReadInt("+12", n));
    EXPECT_EQ(n, 12);
    // The last value has 20 digits, while the largest long long has 19, so overflow is a failure
    // and not a clamped number.
    for (const char* bad : { "", "1.0", "12a", "+", "99999999999999999999" })
        EXPECT_FALSE(ScriptParser::ReadInt(bad, n)) << bad;
}

// A generated script's paths go in as quoted words: each reads back as exactly the text, and a
// text no word can hold (a line feed) is refused rather than split into commands.
TEST(ScriptParser, AQuotedWordReadsBackExactly)
{
    for (const std::string text :
        { "plain", "with blanks", "a\\b", "end\\", "say \"hi\"", "\"\nx", "#hash", "", "\\\"", "tab\tand\rreturn" }) {
        const std::optional<std::string> word = ScriptParser::Quote(text);
        if (text.find('\n') != std::string::npos) {
            EXPECT_FALSE(word) << text;
            continue;
        }
        ASSERT_TRUE(word) << text;
        const ScriptParseResult parsed = ScriptParser::Parse("screenshot " + *word + " # note\n", "gen.script");
        ASSERT_TRUE(parsed.ok) << parsed.error;
        ASSERT_EQ(parsed.script.lines.size(), 1u) << text;
        ASSERT_EQ(parsed.script.lines[0].words.size(), 2u) << text;
        EXPECT_EQ(parsed.script.lines[0].words[1], text);
    }
}
