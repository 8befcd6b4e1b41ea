// Reading whole files: every read is bounded and either complete or refused with its reason.
#include "platform/resources/Resources.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

using namespace quill;
namespace fs = std::filesystem;

namespace {

TEST(Resources, AFileIsReadWholeOrRefusedWithItsReason)
{
    const fs::path dir = fs::path(testing::TempDir()) / "resources-read";
    fs::create_directories(dir);
    std::ofstream(dir / "ten.txt", std::ios::binary) << "0123456789";
    // The limit is inclusive: the ten-byte file passes at 10 and is refused at 9. /dev/zero never
    // ends, so the bound has to hold during the read, and a size check beforehand is not enough.
    // /dev/null gives an empty text, which counts as a successful read and not as a refusal.
    const struct {
        fs::path file;
        std::size_t limit;
        const char* text; // null: refused
        const char* reason;
    } cases[] = {
        { dir / "ten.txt", 10, "0123456789", "" },
        { dir / "ten.txt", 9, nullptr, "larger than 9 bytes, the limit for this kind of file" },
        { dir, 1000, nullptr, "it is a directory, not a file" },
        { dir / "absent.txt", 1000, nullptr, "No such file or directory" },
        { "/dev/zero", 100000, nullptr, "larger than 100000 bytes, the limit for this kind of file" }, // no size
        { "/dev/null", 10, "", "" },
    };
    for (const auto& c : cases) {
        std::string why;
        std::optional<std::string> text = Resources::ReadFile(c.file, c.limit, &why);
        // Has to stop the test on a mismatch, because the branch below would otherwise compare the
        // text with a null pointer.
        ASSERT_EQ(text.has_value(), c.text != nullptr) << c.file << ": " << why;
        if (text) {
            EXPECT_EQ(*text, c.text);
        } else {
            EXPECT_EQ(why, c.reason) << c.file;
        }
    }
}

} // namespace
