// ALSA's own lines on standard error are silenced, so a machine without a sound card shows the
// engine's one line about the device and nothing else.
#include "platform/audio/AlsaMessages.h"

#include <cstdio>
#include <dlfcn.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace quill;

TEST(AlsaMessages, TheLibraryPrintsNothingOfItsOwn)
{
    if (!AlsaMessages::Silence()) GTEST_SKIP() << "no libasound on this machine";
    // A PCM that no configuration names: every ALSA reports it with a line of its own.
    void* library = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr);
    using Open = int (*)(void**, const char*, int, int);
    auto open = reinterpret_cast<Open>(dlsym(library, "snd_pcm_open"));
    ASSERT_NE(open, nullptr);

    const std::filesystem::path file = testing::TempDir() + "alsa_stderr.txt";
    std::fflush(stderr);
    const int saved = dup(2);
    const int into = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(into, 0);
    dup2(into, 2);
    void* pcm = nullptr;
    const int result = open(&pcm, "quill_no_such_pcm", 0, 0);
    std::fflush(stderr);
    dup2(saved, 2);
    ::close(saved);
    ::close(into);
    dlclose(library);

    EXPECT_NE(result, 0);
    std::ifstream in(file);
    const std::string printed((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(printed, "");
}
