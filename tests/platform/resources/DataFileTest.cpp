// Files of the data folder: whatever stands in a file's place that the app did not write (a
// FIFO, a folder, a link, a device) is refused at once and never written through.
#include "platform/resources/DataFile.h"

#include "platform/resources/Resources.h"
#include "support/TempFolder.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

using namespace quill;
namespace fs = std::filesystem;

namespace {

std::string Contents(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// What stands at the file's name before the open.
struct Stand {
    const char* name;
    void (*make)(const fs::path& file, const fs::path& victim);
    const char* reason; // empty: opened
};
const Stand stands[] = {
    { "absent", [](const fs::path&, const fs::path&) {}, "" },
    { "regular", [](const fs::path& f, const fs::path&) { std::ofstream(f) << "old\n"; }, "" },
    { "FIFO", [](const fs::path& f, const fs::path&) { ASSERT_EQ(::mkfifo(f.c_str(), 0600), 0); },
        "it is a FIFO, not a regular file" },
    { "folder", [](const fs::path& f, const fs::path&) { fs::create_directory(f); }, "directory" },
    { "link to a file", [](const fs::path& f, const fs::path& v) { fs::create_symlink(v, f); },
        "it is a symbolic link, not a file" },
    { "link to nothing", [](const fs::path& f, const fs::path&) { fs::create_symlink("nowhere", f); },
        "it is a symbolic link, not a file" },
    { "link to a device", [](const fs::path& f, const fs::path&) { fs::create_symlink("/dev/null", f); },
        "it is a symbolic link, not a file" },
};

// A read first, then an append, of whatever stands at the name.
TEST(DataFile, ReadingAndAppendingRefuseAnythingButARegularFileAtOnce)
{
    for (const Stand& s : stands) {
        quilltest::TempFolder temp("quill-datafile");
        const fs::path file = temp / "log", victim = temp / "victim";
        std::ofstream(victim) << "keep\n";
        s.make(file, victim);
        const std::string name = s.name;
        std::string why;
        const std::optional<std::string> text = DataFile::Read(file, 1000, why);
        if (name == "regular") {
            EXPECT_EQ(text, "old\n");
        } else {
            EXPECT_FALSE(text) << name;
            EXPECT_NE(why.find(name == "absent" ? "No such file or directory" : s.reason), std::string::npos)
                << name << ": " << why;
        }
        const int fd = DataFile::OpenAppend(file, why); // a FIFO without a reader would block here
        if (*s.reason == '\0') {
            ASSERT_GE(fd, 0) << name << ": " << why;
            ASSERT_EQ(::write(fd, "x\n", 2), 2);
            ::close(fd);
        } else {
            EXPECT_LT(fd, 0) << name;
            EXPECT_NE(why.find(s.reason), std::string::npos) << name << ": " << why;
        }
        EXPECT_EQ(Contents(victim), "keep\n") << name << ": written through a link";
    }
}

// A partial file is made new: a link, or anything else, under its name is replaced, never
// written through, and the target gets the whole text.
TEST(DataFile, AReplacingWriteNeverWritesThroughThePartialName)
{
    for (const Stand& s : stands) {
        quilltest::TempFolder temp("quill-datafile");
        const fs::path file = temp / "record", victim = temp / "victim";
        std::ofstream(victim) << "keep\n";
        s.make(temp / "record.partial", victim);
        std::string why;
        if (std::string(s.name) == "folder") { // not ours to remove: the write fails, nothing is lost
            EXPECT_FALSE(DataFile::WriteReplacing(file, "new\n", why));
            EXPECT_FALSE(fs::exists(file));
            continue;
        }
        EXPECT_TRUE(DataFile::WriteReplacing(file, "new\n", why)) << s.name << ": " << why;
        EXPECT_EQ(Contents(file), "new\n") << s.name;
        EXPECT_EQ(Contents(victim), "keep\n") << s.name << ": written through a link";
        EXPECT_FALSE(fs::exists(fs::symlink_status(temp / "record.partial"))) << s.name;
    }
}

// The readers of resources and commands: a FIFO is refused without waiting for a writer; a
// device is read within its bound unless only regular files are wanted.
TEST(Resources, AFifoIsRefusedAtOnceAndADeviceOnlyWhenAsked)
{
    quilltest::TempFolder temp("quill-datafile");
    ASSERT_EQ(::mkfifo((temp / "fifo").c_str(), 0600), 0);
    std::string why;
    EXPECT_FALSE(Resources::ReadFile(temp / "fifo", 100, &why));
    EXPECT_EQ(why, "it is a FIFO, not a regular file");
    EXPECT_EQ(Resources::ReadFile("/dev/null", 100, &why), "");
    EXPECT_FALSE(Resources::ReadFile("/dev/null", 100, &why, { .regularOnly = true }));
    EXPECT_EQ(why, "it is a device, not a regular file");
}

} // namespace
