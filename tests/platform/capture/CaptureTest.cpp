// Screen reads (origin bottom left, clipping, fractional areas), PNG round trips and the
// worker that encodes off the main thread.
#include "platform/capture/PngCodec.h"
#include "platform/capture/PngWorker.h"
#include "platform/capture/ScreenCapture.h"
#include "platform/dispatch/MainThreadDispatcher.h"
#include "platform/log/Log.h"
#include "support/TempFolder.h"

#include <SDL.h>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <mutex>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

using namespace quill;

namespace {
// A 100 x 80 software frame, black, with a red block at SDL's (10, 10) size 20 x 5: in the
// engine's bottom-left coordinates that block starts at (10, 65).
struct Frame {
    // Declared before the renderer, whose initializer uses this surface: members are built in
    // declaration order.
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 100, 80, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
    Frame()
    {
        SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
        SDL_RenderClear(renderer);
        SDL_SetRenderDrawColor(renderer, 255, 0, 0, 255);
        // SDL counts rows from the top, so the block covers rows 10 to 14 and its lower edge is 80
        // - (10 + 5) = 65 from the bottom.
        SDL_Rect r { 10, 10, 20, 5 };
        SDL_RenderFillRect(renderer, &r);
    }
    ~Frame()
    {
        // The renderer goes first because it still refers to the surface.
        SDL_DestroyRenderer(renderer);
        SDL_FreeSurface(surface);
    }
};

// Gives each channel its own pattern, so swapped axes, mixed-up channels or lost alpha show in a
// comparison. Values wrap at 256: pixel (5, 9) is { 35, 117, 12, 250 }, while x = 40 gives red 280
// - 256 = 24.
RgbaImage Gradient(int w, int h)
{
    RgbaImage image(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.SetPixel(x, y, { Uint8(x * 7), Uint8(y * 13), Uint8(x ^ y), Uint8(255 - x) });
    return image;
}
} // namespace

TEST(ScreenCapture, ReadsAnAreaGivenFromTheBottomLeft)
{
    Frame f;
    RgbaImage exact = ScreenCapture::Read(f.renderer, { 10, 65, 20, 5 });
    ASSERT_EQ(exact.Width(), 20);
    ASSERT_EQ(exact.Height(), 5);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 20; ++x)
            ASSERT_EQ(exact.Pixel(x, y), (Rgba8 { 255, 0, 0, 255 })) << x << "," << y;

    // A larger area: red exactly where the block is, black around it (rows run top down).
    RgbaImage around = ScreenCapture::Read(f.renderer, { 5, 60, 30, 15 });
    // The area's top edge is 60 + 15 = 75 from the bottom, which is SDL row 5, so the block runs
    // from image pixel (5, 5) to (24, 9). The four black checks lie one pixel outside it, one on
    // each side.
    EXPECT_EQ(around.Pixel(5, 5), (Rgba8 { 255, 0, 0, 255 }));
    EXPECT_EQ(around.Pixel(24, 9), (Rgba8 { 255, 0, 0, 255 }));
    EXPECT_EQ(around.Pixel(4, 5), (Rgba8 { 0, 0, 0, 255 }));
    EXPECT_EQ(around.Pixel(25, 9), (Rgba8 { 0, 0, 0, 255 }));
    EXPECT_EQ(around.Pixel(5, 4), (Rgba8 { 0, 0, 0, 255 }));
    EXPECT_EQ(around.Pixel(5, 10), (Rgba8 { 0, 0, 0, 255 }));
}

TEST(ScreenCapture, TruncatesFractionalSizesAndLeavesOffScreenPartsTransparent)
{
    Frame f;
    RgbaImage frac = ScreenCapture::Read(f.renderer, { 10.5f, 65.7f, 20.9f, 5.99f });
    EXPECT_EQ(frac.Width(), 20);
    EXPECT_EQ(frac.Height(), 5);
    // Red here shows that the origin is cut down too: rounding y up to 66 would put row 0 at SDL
    // row 9, just above the block.
    EXPECT_EQ(frac.Pixel(0, 0), (Rgba8 { 255, 0, 0, 255 }));

    // Half of this area hangs off the left edge and off the top.
    RgbaImage off = ScreenCapture::Read(f.renderer, { -10, 70, 20, 20 });
    ASSERT_EQ(off.Width(), 20);
    // Column c is frame x = c - 10 and the area's top edge is 90 from the bottom, so columns 0 to
    // 9 and rows 0 to 9 have no frame behind them. Pixel (15, 15) is SDL (5, 5), whose opaque
    // black must stay distinct from the unfilled value.
    EXPECT_EQ(off.Pixel(0, 15), (Rgba8 {})); // left of the frame
    EXPECT_EQ(off.Pixel(15, 5), (Rgba8 {})); // above the frame
    EXPECT_EQ(off.Pixel(15, 15), (Rgba8 { 0, 0, 0, 255 }));

    RgbaImage whole = ScreenCapture::ReadAll(f.renderer);
    EXPECT_EQ(whole.Width(), 100);
    EXPECT_EQ(whole.Height(), 80);
    EXPECT_EQ(whole.Pixel(10, 10), (Rgba8 { 255, 0, 0, 255 }));
}

TEST(ScreenCapture, RefusesEmptyAreasAndMissingRenderersWithAnErrorLine)
{
    Frame f;
    LogCapture log;
    EXPECT_TRUE(ScreenCapture::Read(f.renderer, { 0, 0, 0.5f, 10 }).Empty());
    // NaN makes every ordered comparison false, so a plain width <= 0 check would let it pass.
    EXPECT_TRUE(ScreenCapture::Read(f.renderer, { 0, 0, NAN, 10 }).Empty());
    EXPECT_TRUE(ScreenCapture::Read(nullptr, { 0, 0, 10, 10 }).Empty());
    EXPECT_EQ(log.Errors().size(), 3u);
}

TEST(PngCodec, RoundTripsEveryPixelAndNamesBrokenInput)
{
    // Unequal sides reveal a swap of width and height.
    RgbaImage image = Gradient(37, 23);
    PngResult encoded = PngCodec::Encode(image);
    ASSERT_TRUE(encoded.ok) << encoded.error;
    ASSERT_GT(encoded.bytes.size(), 8u);
    EXPECT_EQ(encoded.bytes[1], 'P');
    PngDecodeResult decoded = PngCodec::Decode(encoded.bytes);
    ASSERT_TRUE(decoded.ok) << decoded.error;
    ASSERT_EQ(decoded.image.Width(), 37);
    ASSERT_EQ(decoded.image.Height(), 23);
    for (int y = 0; y < 23; ++y)
        for (int x = 0; x < 37; ++x)
            ASSERT_EQ(decoded.image.Pixel(x, y), image.Pixel(x, y));

    // Forty bytes keep the 8-byte signature and the 25-byte header chunk but only 7 bytes of what
    // follows, so the size is readable and the pixels are not.
    std::vector<std::uint8_t> truncated(encoded.bytes.begin(), encoded.bytes.begin() + 40);
    PngDecodeResult broken = PngCodec::Decode(truncated, "'shot.png'");
    EXPECT_FALSE(broken.ok);
    EXPECT_NE(broken.error.find("'shot.png'"), std::string::npos);
    EXPECT_FALSE(PngCodec::Encode(RgbaImage()).ok);
    EXPECT_FALSE(PngCodec::DecodeFile("/nonexistent/shot.png").ok);

    // A small file may declare any size: one past the bound is refused before its pixels are made.
    std::vector<std::uint8_t> huge = encoded.bytes;
    const std::uint32_t side = PngCodec::MaxSide + 1;
    // Offset 16 follows the signature (8), chunk length (4) and chunk type (4); the number is
    // stored high byte first, hence shifts of 24, 16, 8 and 0.
    for (int k = 0; k < 4; ++k)
        huge[16 + std::size_t(k)] = std::uint8_t(side >> (24 - 8 * k)); // the header's width
    // The checksum has to match the altered header, or the decoder could refuse it as corrupt
    // before the size bound is tested.
    const uLong crc = crc32(crc32(0L, Z_NULL, 0), huge.data() + 12, 17); // "IHDR" and its 13 bytes
    for (int k = 0; k < 4; ++k)
        huge[29 + std::size_t(k)] = std::uint8_t(crc >> (24 - 8 * k));
    PngDecodeResult refused = PngCodec::Decode(huge, "'huge.png'");
    EXPECT_FALSE(refused.ok);
    EXPECT_NE(refused.error.find("larger than"), std::string::npos) << refused.error;
}

// A header may claim more rows than its file can hold: refused before the pixels are made. The
// bound is deflate's best packing, so a real picture of one colour still decodes.
TEST(PngCodec, AFileTooSmallForItsHeaderIsRefusedBeforeItsPixelsAreMade)
{
    std::vector<std::uint8_t> small = PngCodec::Encode(Gradient(2, 2)).bytes;
    for (int k = 0; k < 4; ++k) {
        small[16 + std::size_t(k)] = std::uint8_t(8192u >> (24 - 8 * k));
        small[20 + std::size_t(k)] = std::uint8_t(8192u >> (24 - 8 * k));
    }
    const uLong crc = crc32(crc32(0L, Z_NULL, 0), small.data() + 12, 17);
    for (int k = 0; k < 4; ++k)
        small[29 + std::size_t(k)] = std::uint8_t(crc >> (24 - 8 * k));
    PngDecodeResult refused = PngCodec::Decode(small, "'claims.png'");
    EXPECT_FALSE(refused.ok);
    EXPECT_NE(refused.error.find("cannot hold the 8192x8192 pixels its header claims"), std::string::npos)
        << refused.error;

    RgbaImage flat(4096, 2048);
    for (int y = 0; y < flat.Height(); ++y)
        for (int x = 0; x < flat.Width(); ++x)
            flat.SetPixel(x, y, { 0, 0, 0, 255 });
    PngResult packed = PngCodec::Encode(flat);
    ASSERT_TRUE(packed.ok);
    PngDecodeResult decoded = PngCodec::Decode(packed.bytes);
    EXPECT_TRUE(decoded.ok) << packed.bytes.size() << " bytes: " << decoded.error;
}

// A screenshot's target that is there and is no regular file is refused and left as it was; a
// link is replaced by the picture (its target untouched).
TEST(PngCodec, ATargetThatIsNoRegularFileIsRefusedAndKept)
{
    quilltest::TempFolder temp("quill-png-target");
    ASSERT_EQ(::mkfifo((temp / "fifo.png").c_str(), 0600), 0);
    std::filesystem::create_directory(temp / "folder.png");
    std::ofstream(temp / "victim") << "keep";
    std::filesystem::create_symlink(temp / "victim", temp / "link.png");
    const struct {
        const char* name;
        const char* error; // empty: written
    } cases[] = {
        { "fifo.png", "it is a FIFO, not a regular file" },
        { "folder.png", "it is a directory, not a regular file" },
        { "link.png", "" },
        { "new.png", "" },
    };
    for (const auto& c : cases) {
        const std::filesystem::path file = temp / c.name;
        PngResult r = PngCodec::EncodeToFile(Gradient(3, 3), file);
        if (*c.error == '\0') {
            EXPECT_TRUE(r.ok) << c.name << ": " << r.error;
            EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(file))) << c.name;
        } else {
            EXPECT_FALSE(r.ok) << c.name;
            EXPECT_NE(r.error.find(c.error), std::string::npos) << c.name << ": " << r.error;
        }
    }
    EXPECT_TRUE(std::filesystem::is_fifo(temp / "fifo.png"));
    EXPECT_TRUE(std::filesystem::is_directory(temp / "folder.png"));
    std::ifstream victim(temp / "victim");
    std::string kept;
    victim >> kept;
    EXPECT_EQ(kept, "keep");
}

// Partial files of the same target: a live writer's is left alone, whoever it is; one whose
// writer is gone, or one older than the bound, is cleared.
TEST(PngCodec, OnlyStalePartialFilesAreCleared)
{
    quilltest::TempFolder temp("quill-png-partials");
    const pid_t gone = ::fork();
    if (gone == 0) ::_exit(0);
    int status = 0;
    ::waitpid(gone, &status, 0);
    const std::filesystem::path live = temp / "shot.png.1.3.partial"; // the first process never ends
    const std::filesystem::path dead = temp / ("shot.png." + std::to_string(gone) + ".0.partial");
    const std::filesystem::path old = temp / "shot.png.1.4.partial";
    for (const auto& p : { live, dead, old })
        std::ofstream(p) << "half";
    std::filesystem::last_write_time(old, std::filesystem::file_time_type::clock::now() - std::chrono::hours(1));
    ASSERT_TRUE(PngCodec::EncodeToFile(Gradient(3, 3), temp / "shot.png").ok);
    EXPECT_TRUE(std::filesystem::exists(live)) << "a live writer's partial file was removed";
    EXPECT_FALSE(std::filesystem::exists(dead));
    EXPECT_FALSE(std::filesystem::exists(old));
}

TEST(PngWorker, EncodesOffTheCallerAndHandsResultsBackOnlyWhenDelivered)
{
    quilltest::TempFolder temp("quill-capture");
    const std::filesystem::path dir = temp.Path();
    PngWorker worker;
    int delivered = 0;
    for (int i = 0; i < 3; ++i) {
        // The counter can be a plain int because the callbacks run in DeliverFinished, on this
        // thread.
        worker.Encode(Gradient(64, 64), dir / ("shot" + std::to_string(i) + ".png"), [&delivered](const PngResult& r) {
            EXPECT_TRUE(r.ok) << r.error;
            ++delivered;
        });
    }
    worker.WaitIdle();
    // Pending does not count undelivered callbacks: it is 0 while three results still wait.
    EXPECT_EQ(worker.Pending(), 0);
    EXPECT_EQ(delivered, 0); // nothing runs behind the main thread's back
    EXPECT_EQ(worker.DeliverFinished(), 3);
    EXPECT_EQ(delivered, 3);
    PngDecodeResult back = PngCodec::DecodeFile(dir / "shot2.png");
    ASSERT_TRUE(back.ok) << back.error;
    EXPECT_EQ(back.image.Pixel(5, 9), Gradient(64, 64).Pixel(5, 9));
}

TEST(PngWorker, PostsThroughTheGivenPosterAndReportsUnwritableFiles)
{
    quilltest::TempFolder temp("quill-capture");
    const std::filesystem::path dir = temp.Path();
    std::ofstream(dir / "file") << "x"; // a file where a folder would have to be
    // The poster may run on the worker's thread, so the list is locked. Both are declared before
    // the worker and therefore still exist while it is being destroyed.
    std::mutex m;
    std::vector<std::function<void()>> posted;
    PngWorker worker;
    worker.SetPoster([&](std::function<void()> fn) {
        std::lock_guard lock(m);
        posted.push_back(std::move(fn));
    });
    LogCapture log;
    PngResult seen;
    worker.Encode(Gradient(8, 8), dir / "file" / "shot.png", [&seen](const PngResult& r) { seen = r; });
    worker.WaitIdle();
    EXPECT_EQ(worker.DeliverFinished(), 0);
    ASSERT_EQ(posted.size(), 1u);
    // The callback runs inside the posted function, so seen is filled only now.
    posted[0]();
    EXPECT_FALSE(seen.ok);
    EXPECT_NE(seen.error.find("shot.png"), std::string::npos);
    EXPECT_TRUE(log.Contains("shot.png"));
}

TEST(PngWorker, TheSharedWorkerHandsResultsToTheMainThreadDispatcher)
{
    // Work left over from an earlier test would add to the count that Drain returns.
    MainThreadDispatcher::Reset();
    int delivered = 0;
    PngWorker::Shared().Encode(Gradient(16, 16), {}, [&delivered](const PngResult& r) {
        EXPECT_TRUE(r.ok);
        EXPECT_GT(r.bytes.size(), 8u);
        ++delivered;
    });
    PngWorker::Shared().WaitIdle();
    EXPECT_EQ(delivered, 0);
    EXPECT_EQ(MainThreadDispatcher::Drain(), 1); // what the engine does at the start of a frame
    EXPECT_EQ(delivered, 1);
}
