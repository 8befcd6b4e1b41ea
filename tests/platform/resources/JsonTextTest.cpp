// The tools' JSON output is always JSON: texts that are not UTF-8 are mended, never copied.
#include "platform/resources/JsonText.h"

#include <gtest/gtest.h>
#include <sstream>

using namespace quill;

namespace {

// Feeds malformed UTF-8 to ValidUtf8 and WritePrettyJson and compares the result with text in
// which U+FFFD, held here as its three UTF-8 bytes, stands for the bad bytes.
const std::string Fffd = "\xEF\xBF\xBD";

TEST(JsonText, BytesThatAreNotUtf8BecomeReplacementCharacters)
{
    // Each rejected byte gets its own mark: the surrogate ED A0 80 becomes three, not one.
    const struct {
        std::string text, valid;
    } cases[] = {
        { "plain, Cyrillic \xD0\xBF\xD1\x80\xD0\xB8 and \xF0\x9F\x98\x80",
            "plain, Cyrillic \xD0\xBF\xD1\x80\xD0\xB8 and \xF0\x9F\x98\x80" },
        { "a\xFF"
          "b",
            "a" + Fffd + "b" },
        { "cut \xD0", "cut " + Fffd },
        { "overlong \xC0\xAF", "overlong " + Fffd + Fffd },
        { "surrogate \xED\xA0\x80", "surrogate " + Fffd + Fffd + Fffd },
        { "past U+10FFFF \xF4\x90\x80\x80", "past U+10FFFF " + Fffd + Fffd + Fffd + Fffd },
        { "lone continuation \x80", "lone continuation " + Fffd },
    };
    for (const auto& c : cases)
        EXPECT_EQ(ValidUtf8(c.text), c.valid) << c.text;

    // Bad bytes sit in a key, a value and a list element, so mending must reach all three.
    Json::Value root;
    root["te\xFFxt"] = "raw \xC3";
    root["list"].append("\xFE");
    std::ostringstream out;
    WritePrettyJson(root, out);
    EXPECT_EQ(out.str(),
        "{\n  \"list\" : \n  [\n    \"" + Fffd + "\"\n  ],\n  \"te" + Fffd + "xt\" : \"raw " + Fffd + "\"\n}\n");
}

} // namespace
