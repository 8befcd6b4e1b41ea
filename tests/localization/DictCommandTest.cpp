// The dict command: entries or looked-up texts as JSON, log lines on err, exit codes.
#include "localization/DictCommand.h"

#include "support/CommandOutcome.h"

#include <gtest/gtest.h>
#include <json/json.h>
#include <sstream>

namespace {
using quilltest::CommandOutcome;

// Captures what the command writes and returns, so a test can check exit code, err text and parsed
// JSON together. The lambda may hold args by reference because the exit code is already in the
// outcome when this returns.
CommandOutcome Dict(std::vector<std::string> args)
{
    return quilltest::RunCommand([&](std::ostream& out, std::ostream& err) { return RunDictCommand(args, out, err); },
        quilltest::CommandOutput::Json);
}

// QUILL_TEST_DATA must expand to a string literal, since it is joined to the path at compile time.
// The final slash lets file names be appended directly; kData alone serves below as a directory
// given in place of a file.
const std::string kData = QUILL_TEST_DATA "/localization/";
} // namespace

TEST(DictCommand, PrintsEntriesInLoadOrder)
{
    CommandOutcome r = Dict({ kData + "ExtraKeys.xml", "--lang", "RU" });
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.json["language"].asString(), "RU");
    EXPECT_EQ(r.json["extraKeys"].size(), 2u);
    // Asserted, not expected, because entries[1] is read next: on a shorter array JsonCpp's
    // non-const index operator would append nulls instead of failing.
    ASSERT_EQ(r.json["entries"].size(), 3u);
    EXPECT_EQ(r.json["entries"][1]["key"][1].asString(), "menu");
    EXPECT_EQ(r.json["entries"][1]["key"][2].asString(), "2");
    EXPECT_EQ(r.json["entries"][1]["text"].asString(), "Настройки");
    // The skipped entry and the duplicate are reported with the load's own lines.
    EXPECT_NE(r.err.find("error: DTextSource: entry 'label' at " + kData + "ExtraKeys.xml:6:4 has no key attribute"),
        std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("дубликаты"), std::string::npos);
}

TEST(DictCommand, LooksUpKeysAndReportsMisses)
{
    // A key with extra parts is one argument joined by commas: label,play,1 finds Back, while
    // label alone lacks the extra parts and misses. A miss still exits with 0, gives an empty text
    // and keeps its place in the order of the arguments.
    CommandOutcome r = Dict({ kData + "ExtraKeys.xml", "--lang=EN", "label,play,1", "label" });
    ASSERT_EQ(r.code, 0) << r.err;
    ASSERT_EQ(r.json["texts"].size(), 2u);
    EXPECT_EQ(r.json["texts"][0]["text"].asString(), "Back");
    EXPECT_EQ(r.json["texts"][1]["text"].asString(), "");
    EXPECT_NE(r.err.find("error: Не найден ключ локализации: [label]\n"), std::string::npos) << r.err;
}

TEST(DictCommand, UnknownColumnFallsBackToEnglish)
{
    CommandOutcome r = Dict({ kData + "Columns.xml", "--lang", "JP", "title" });
    ASSERT_EQ(r.code, 0);
    // A language that this file has no column for is not an error: the command exits with 0, names
    // the language it really used and puts the reason on err.
    EXPECT_EQ(r.json["language"].asString(), "EN");
    EXPECT_EQ(r.json["texts"][0]["text"].asString(), "Title");
    EXPECT_NE(r.err.find("JP is no language column of"), std::string::npos) << r.err;
}

TEST(DictCommand, FailsClearlyOnBadFilesAndUsage)
{
    // Code 1 stands for a file that cannot be read or parsed, code 2 for a wrong command line.
    // /dev/zero has no end, so its row returns only if reading stops at the limit, 16 x 1024 x
    // 1024 = 16777216 bytes.
    struct {
        std::vector<std::string> args;
        int code;
        const char* message;
    } cases[] = {
        { { kData + "Missing.xml", "--lang", "EN" }, 1, "dict: cannot read '" },
        { { kData, "--lang", "EN" }, 1, "': it is a directory, not a file" },
        { { "/dev/zero", "--lang", "EN" }, 1, "dict: cannot read '/dev/zero': larger than 16777216 bytes" },
        { { kData + "Broken.xml", "--lang", "EN" }, 1, "is not well-formed XML at 4:1" },
        { { kData + "Columns.xml" }, 2, "usage: quillmere dict FILE --lang CODE [KEY...]" },
        { { "--lang", "EN" }, 2, "usage:" },
        { { kData + "Columns.xml", "--lang", "EN", "--keys" }, 2, "unknown option '--keys'" },
    };
    for (const auto& c : cases) {
        CommandOutcome r = Dict(c.args);
        EXPECT_EQ(r.code, c.code) << c.message;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        // A failure must leave no JSON that a caller could take for a result.
        EXPECT_TRUE(r.json.isNull());
    }
}

TEST(DictCommand, TakesDeviceCodesThroughTheLanguageTableAndColumnCodesInAnyCase)
{
    struct {
        const char* code;
        const char* column;
        const char* note; // on err; "" for none
    } cases[] = {
        { "ja", "JP", "" },
        { "JP", "JP", "" },
        { "jp", "JP", "" },
        { "zh-CN", "CN", "" },
        { "cn", "CN", "" },
        { "ru_RU.UTF-8", "RU", "" },
        { "ko", "EN", "dict: Korean has no column in the language table; showing EN" },
        { "zh-TW", "EN", "dict: ChineseTraditional has no column in the language table; showing EN" },
    };
    for (const auto& c : cases) {
        CommandOutcome r = Dict({ kData + "Languages.xml", "--lang", c.code });
        ASSERT_EQ(r.code, 0) << c.code << ": " << r.err;
        EXPECT_EQ(r.json["language"].asString(), c.column) << c.code;
        if (*c.note) {
            EXPECT_NE(r.err.find(c.note), std::string::npos) << r.err;
        } else {
            EXPECT_EQ(r.err, "") << c.code;
        }
    }
    // Unlike ko, a known language without a column that exits with 0 and shows EN, xx names no
    // language at all and ends with code 2.
    CommandOutcome bad = Dict({ kData + "Languages.xml", "--lang", "xx" });
    EXPECT_EQ(bad.code, 2);
    EXPECT_NE(bad.err.find("dict: unknown language code 'xx'"), std::string::npos) << bad.err;
    EXPECT_TRUE(bad.json.isNull());
}

TEST(DictCommand, TakesTheLanguageGivenApartFromItsArguments)
{
    auto dict = [](std::vector<std::string> args, const std::string& code) {
        return quilltest::RunCommand(
            [&](std::ostream& out, std::ostream& err) { return RunDictCommand(args, out, err, code); },
            quilltest::CommandOutput::Json);
    };
    CommandOutcome given = dict({ kData + "Languages.xml" }, "ja");
    ASSERT_EQ(given.code, 0) << given.err;
    EXPECT_EQ(given.json["language"].asString(), "JP");
    // The host's global --lang is the one used, as when it stood last.
    CommandOutcome both = dict({ kData + "Languages.xml", "--lang", "RU" }, "ja");
    ASSERT_EQ(both.code, 0) << both.err;
    EXPECT_EQ(both.json["language"].asString(), "JP");
    // An empty code counts as not given, so RU from the arguments applies; with neither, the
    // command ends with code 2.
    CommandOutcome none = dict({ kData + "Languages.xml", "--lang", "RU" }, "");
    EXPECT_EQ(none.json["language"].asString(), "RU");
    EXPECT_EQ(dict({ kData + "Languages.xml" }, "").code, 2);
}
