// The policy command: a page file converted as the loader converts its cache, printed as JSON.
#include "policy/PolicyCommand.h"

#include "platform/scene/Engine.h"
#include "support/CommandOutcome.h"

#include <algorithm>
#include <fstream>
#include <gtest/gtest.h>
#include <json/json.h>
#include <sstream>

namespace {
using quilltest::CommandOutcome;

// Runs the command inside the test process with both streams caught, so each test reads the exit
// code, the error text and the parsed JSON from one returned value. The arguments are those after
// the command's own name: one file path is the valid form, none or two give the usage error.
CommandOutcome Policy(std::vector<std::string> args)
{
    return quilltest::RunCommand([&](std::ostream& out, std::ostream& err) { return RunPolicyCommand(args, out, err); },
        quilltest::CommandOutput::Json);
}

// The text is written in binary mode, so its bytes reach the file unchanged. The stream is a
// temporary that closes at the end of its statement, so the file is complete before the path is
// returned. A second call with the same name replaces the first file.
std::string Write(const std::string& name, const std::string& text)
{
    std::string path = testing::TempDir() + name;
    std::ofstream(path, std::ios::binary) << text;
    return path;
}
} // namespace

TEST(PolicyCommand, PrintsTheConversionAndLinkRanges)
{
    std::string file = Write("page.html",
        "<div id=\"contents\"><style type=\"text/css\">.b{font-weight:700}</style><p>Head</p>"
        "<p><span class=\"b\">x</span><a href=\"https://a.example/?q=1&amp;r=2\">link</a></p></div>");
    CommandOutcome r = Policy({ file });
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.json["Result"].asBool(), true);
    // The first paragraph becomes the header and is left out of LoadedText, so the link positions
    // below count from the start of the second paragraph.
    EXPECT_EQ(r.json["LoadedHeader"].asString(), "Head");
    EXPECT_EQ(r.json["LoadedText"].asString(), "<b>x</b><color=#0000FFFF>link</color>");
    ASSERT_EQ(r.json["links"].size(), 1u);
    // "<b>x</b>" takes 8 characters (indices 0 to 7), so the link's range starts at 8, on its
    // color tag. Markup counts in these positions.
    EXPECT_EQ(r.json["links"][0]["first"].asInt(), 8);
    // The range is inclusive and covers the tags: 17 for "<color=#0000FFFF>", 4 for "link" and 8
    // for "</color>" give 8 + 29 - 1 = 36, the last index of the 37-character text.
    EXPECT_EQ(r.json["links"][0]["last"].asInt(), 8 + 17 + 4 + 8 - 1);
    EXPECT_EQ(r.json["links"][0]["href"].asString(), "https://a.example/?q=1&r=2"); // as the page means it
}

TEST(PolicyCommand, WorksBesideARunningEngine)
{
    // The engine stays alive through the whole call, so the command has to work while another
    // engine exists in the process.
    quill::Engine engine;
    CommandOutcome r = Policy({ QUILL_SOURCE_ASSETS "/../tests/data/policy/Redirect.html" });
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.json["textUrl"].asString(), "https://quillmere.example/privacy/v2");
    EXPECT_EQ(r.json["divId"].asString(), "v2");
    EXPECT_EQ(r.json["LoadedHeader"].asString(), "Privacy policy, second edition");
}

TEST(PolicyCommand, FailsClearly)
{
    struct {
        std::vector<std::string> args;
        // 1 means the file could not be read or converted, 2 that the number of arguments is
        // wrong.
        int code;
        const char* message;
        // True where a page was read but its conversion failed: the result is still printed as
        // JSON beside the error. Unreadable files, malformed cache assets and usage errors print
        // none.
        bool json;
    } cases[] = {
        { { testing::TempDir() + "none.html" }, 1, "policy: cannot read '", false },
        { { testing::TempDir() }, 1, "': it is a directory, not a file", false },
        { { "/dev/zero" }, 1, "policy: cannot read '/dev/zero': larger than 8388608 bytes", false },
        { { Write("empty.html", "") }, 1, "is empty: nothing to convert", true },
        { { Write("nostyle.html", "<div id=\"contents\"><p>x</p></div>") }, 1,
            "was not converted: the body begins with <p>, not <style type=\"text/css\"> at ", true },
        { { Write("nodiv.html", "<p>x</p>") }, 1, "nodiv.html' was not converted: ", true },
        { { Write("noend.html", "<div id=\"contents\"><style type=\"text/css\"></div>") }, 1,
            "noend.html' was not converted: the element <style type=\"text/css\"> has no </style>", true },
        { { Write("cache.json", "{ \"lastUpdateTime\": \"x\" }") }, 1,
            "cache.json' is not a policy cache asset: it has no text field 'textData'", false },
        { { Write("broken.json", "{ \"lastUpdateTime\": ") }, 1,
            "broken.json' is not a policy cache asset: it is not valid JSON", false },
        { {}, 2, "usage: quillmere policy FILE", false },
        { { "a.html", "b.html" }, 2, "usage:", false },
    };
    for (const auto& c : cases) {
        CommandOutcome r = Policy(c.args);
        EXPECT_EQ(r.code, c.code) << c.message;
        // Only a part of the message is compared, because the full one can hold the temporary
        // folder's path, which differs between machines.
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_EQ(!r.json.isNull(), c.json) << c.message;
        // One line, with the reason in it.
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    }
}

TEST(PolicyCommand, ConvertsThePageOfTheAppsOwnCacheAsset)
{
    // This input is a JSON cache asset, not a bare page: the command takes the page out of its
    // text field before converting it.
    CommandOutcome r = Policy({ QUILL_SOURCE_ASSETS "/PolicyTextCache.json" });
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.json["Result"].asBool(), true);
    EXPECT_EQ(r.json["LoadedHeader"].asString(), "<b>Quillmere privacy policy</b>");
    EXPECT_FALSE(r.json["links"].empty());
    EXPECT_EQ(r.err, "");
}
