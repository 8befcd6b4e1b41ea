// A screenshot writer killed with SIGKILL at random moments never leaves a half-written PNG under
// the picture's name: the file there is always a whole picture, the old one or the new one.
// Kills are timed from the writer's own acknowledgements, as the store's crash test does.
#include "platform/capture/PngCodec.h"
#include "support/TempFolder.h"

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>
#include <poll.h>
#include <random>
#include <sys/wait.h>
#include <unistd.h>

using namespace quill;
namespace fs = std::filesystem;

namespace {

// Noise compresses badly, so each file takes long enough to write that kills land mid-write.
RgbaImage Noise(int w, int h, unsigned seed)
{
    RgbaImage img(w, h);
    std::mt19937 rng(seed);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.SetPixel(x, y,
                { static_cast<std::uint8_t>(rng()), static_cast<std::uint8_t>(rng()), static_cast<std::uint8_t>(rng()),
                    255 });
    return img;
}

[[noreturn]] void Writer(const fs::path& file, int round, int ackFd)
{
    const RgbaImage image = Noise(320, 200, static_cast<unsigned>(round));
    for (std::int32_t i = 0;; ++i) {
        if (!PngCodec::EncodeToFile(image, file).ok) ::_exit(3);
        if (::write(ackFd, &i, sizeof i) != sizeof i) ::_exit(4);
    }
}

bool ReadAck(int fd)
{
    std::int32_t i = 0;
    pollfd p { fd, POLLIN, 0 };
    return ::poll(&p, 1, 60000) == 1 && ::read(fd, &i, sizeof i) == sizeof i;
}

} // namespace

TEST(PngCrash, KillsDuringScreenshotSavesLeaveNoHalfWrittenPicture)
{
    quilltest::TempFolder temp("quill-png-crash");
    const fs::path dir = temp.Path();
    const fs::path file = dir / "shot.png";
    std::mt19937 rng(20261225);
    int killedMidWrite = 0;
    for (int round = 0; round < 200; ++round) {
        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::close(fds[0]);
            Writer(file, round, fds[1]);
        }
        ::close(fds[1]);
        const int acks = static_cast<int>(rng() % 3);
        for (int a = 0; a < acks; ++a)
            ASSERT_TRUE(ReadAck(fds[0])) << "round " << round;
        ::usleep(static_cast<useconds_t>(rng() % 4000));
        ::kill(pid, SIGKILL);
        int status = 0;
        ::waitpid(pid, &status, 0);
        ::close(fds[0]);
        ASSERT_TRUE(WIFSIGNALED(status)) << "round " << round << ": the writer ended by itself";

        int partials = 0;
        for (const auto& e : fs::directory_iterator(dir)) {
            const std::string name = e.path().filename().string();
            if (name.ends_with(".partial")) {
                ++partials;
                continue;
            }
            ASSERT_EQ(name, "shot.png");
            PngDecodeResult png = PngCodec::DecodeFile(e.path());
            ASSERT_TRUE(png.ok) << "round " << round << ": " << png.error;
            EXPECT_EQ(png.image.Width(), 320);
            EXPECT_EQ(png.image.Height(), 200);
        }
        // The partial file of an earlier killed writer goes with the next writer's first save.
        EXPECT_LE(partials, 1) << "round " << round;
        killedMidWrite += partials;
    }
    // How often a kill landed between the partial file's creation and its rename (it depends
    // on the machine; printed, not asserted).
    std::printf("kills inside a write: %d of 200\n", killedMidWrite);
}
