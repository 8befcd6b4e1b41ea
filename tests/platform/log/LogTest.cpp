// Log lines stay one line whatever they quote from outside input.
#include "platform/log/Log.h"

#include <gtest/gtest.h>

using namespace quill;

namespace {

// Logs texts holding line breaks, other control characters and UTF-8, and compares the single
// captured line with its expected escaped form.
TEST(Log, ControlCharactersAreEscapedSoEveryLineIsOneLine)
{
    const struct {
        // A std::string rather than a char pointer, because one case holds a nul byte that would
        // end a C string early.
        std::string text;
        const char* logged;
    } cases[] = {
        { "refused link \"http://a\nerror: forged\"", "refused link \"http://a\\nerror: forged\"" },
        { "cr\rand nul " + std::string(1, '\0') + " and esc \x1b[31m", "cr\\rand nul \\x00 and esc \\x1b[31m" },
        { "tab\tstays, so does UTF-8: \xd0\xbf\xd1\x80\xd0\xb8",
            "tab\tstays, so does UTF-8: \xd0\xbf\xd1\x80\xd0\xb8" },
        { "a line's own end is dropped\n", "a line's own end is dropped" },
        { "del \x7f", "del \\x7f" },
    };
    for (const auto& c : cases) {
        // A fresh capture for each case, so the line is always at index 0.
        LogCapture log;
        Log::Error(c.text);
        ASSERT_EQ(log.Errors().size(), 1u);
        EXPECT_EQ(log.Errors()[0], c.logged);
    }
}

} // namespace
