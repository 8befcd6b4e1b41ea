// Finding and reading resources: only below the root, every read bounded and either complete or
// refused with its reason.
#include "platform/resources/Resources.h"

#include "platform/log/Log.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace quill;
namespace fs = std::filesystem;

// gcc says so with __SANITIZE_*__, clang through __has_feature.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define SANITIZED 1
#endif
#endif

namespace {

TEST(Resources, LoadsByPathAndNamesWhatIsMissing)
{
    Resources::SetRoot(QUILL_TEST_DATA);
    LogCapture log;
    auto text = Resources::LoadText("scenes/build-order");
    ASSERT_TRUE(text.has_value());
    EXPECT_NE(text->find("lifecycle_a"), std::string::npos);
    EXPECT_FALSE(Resources::LoadText("scenes/none").has_value());
    EXPECT_FALSE(Resources::LoadText("../CMakeLists").has_value()); // never outside the assets, even where a file is
    EXPECT_FALSE(Resources::LoadText("/etc/passwd").has_value());
    EXPECT_EQ(log.Errors(),
        (std::vector<std::string> { "Resources: no resource at 'scenes/none'",
            "Resources: no resource at '../CMakeLists'", "Resources: no resource at '/etc/passwd'" }));
}

TEST(Resources, AFileIsReadWholeOrRefusedWithItsReason)
{
    const fs::path dir = fs::path(testing::TempDir()) / "resources-read";
    fs::create_directories(dir);
    std::ofstream(dir / "ten.txt", std::ios::binary) << "0123456789";
    std::ofstream(dir / "empty.txt", std::ios::binary).flush();
    std::string big; // longer than one read's buffer, and not a multiple of it
    for (int i = 0; big.size() < 200001; ++i)
        big += std::to_string(i) + ",";
    big.resize(200001);
    std::ofstream(dir / "big.txt", std::ios::binary) << big;
    const struct {
        fs::path file;
        std::size_t limit;
        const char* text; // null: refused
        const char* reason;
    } cases[] = {
        { dir / "ten.txt", 10, "0123456789", "" },
        { dir / "ten.txt", 9, nullptr, "larger than 9 bytes, the limit for this kind of file" },
        { dir / "empty.txt", 10, "", "" },
        { dir / "big.txt", 200001, big.c_str(), "" },
        { dir / "big.txt", 200000, nullptr, "larger than 200000 bytes, the limit for this kind of file" },
        { dir, 1000, nullptr, "it is a directory, not a file" },
        { dir / "absent.txt", 1000, nullptr, "No such file or directory" },
        { "/dev/zero", 100000, nullptr, "larger than 100000 bytes, the limit for this kind of file" }, // no size
        { "/dev/null", 10, "", "" },
    };
    for (const auto& c : cases) {
        std::string why;
        std::optional<std::string> text = Resources::ReadFile(c.file, c.limit, &why);
        ASSERT_EQ(text.has_value(), c.text != nullptr) << c.file << ": " << why;
        if (text) {
            EXPECT_EQ(*text, c.text);
        } else {
            EXPECT_EQ(why, c.reason) << c.file;
        }
    }
    // A regular file whose size says 0 and that has text all the same is read to its end.
    std::optional<std::string> status = Resources::ReadFile("/proc/self/status", 1 << 20, nullptr);
    ASSERT_TRUE(status);
    EXPECT_EQ(status->rfind("Name:", 0), 0u) << *status;
}

// Under a memory limit a read that runs out of memory is a failure that says so, never a text
// cut short. Sanitizer builds reserve address space of their own, so the limit applies to the
// plain build only.
TEST(Resources, AReadThatRunsOutOfMemoryFailsInsteadOfComingBackShort)
{
#ifdef SANITIZED
    GTEST_SKIP() << "an address-space limit does not mix with a sanitizer's shadow memory";
#else
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        long pages = 0;
        std::ifstream("/proc/self/statm") >> pages; // the address space in use
        const rlim_t room = static_cast<rlim_t>(pages) * static_cast<rlim_t>(::sysconf(_SC_PAGESIZE)) + (48u << 20);
        rlimit limit { room, room };
        if (::setrlimit(RLIMIT_AS, &limit) != 0) ::_exit(4);
        std::string why;
        std::optional<std::string> text = Resources::ReadFile("/dev/zero", std::size_t(1) << 30, &why);
        ::_exit(text ? 2 : why.rfind("out of memory after ", 0) == 0 ? 0 : 3);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status)) << "the reading process died, status " << status;
    EXPECT_EQ(WEXITSTATUS(status), 0) << "2: a short text came back; 3: another reason; 4: no limit";
#endif
}

} // namespace
