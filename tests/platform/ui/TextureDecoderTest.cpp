// Pictures decoded on worker threads: the size read from the header at once, the same pixels
// and the same errors as a load on the spot; the chunk check that fails a damaged file at once;
// and scene loads that leave the pixels to their first use or to the workers after a frame,
// report a damaged file as the first failure of the file whether it came from a picture or
// from the text, and report pixels that fail later once, with their place.
#include "platform/ui/TextureDecoder.h"

#include "platform/log/Log.h"
#include "platform/resources/Resources.h"
#include "platform/scene/Engine.h"
#include "platform/ui/Image.h"
#include "platform/ui/Texture.h"
#include "support/TempFolder.h"

#include <SDL_image.h>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <png.h>
#include <thread>
#include <unistd.h>
#include <zlib.h>

using namespace quill;
namespace fs = std::filesystem;

namespace {

std::string Bytes(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
}

// The pixels SDL2_image gives for the file, in RGBA bytes, against the texture's.
bool SamePixels(const fs::path& file, const Texture& texture)
{
    SDL_Surface* loaded = IMG_Load(file.c_str());
    SDL_Surface* expected = loaded ? SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0) : nullptr;
    SDL_FreeSurface(loaded);
    SDL_Surface* got = texture.Surface();
    bool same = expected && got && expected->w == got->w && expected->h == got->h;
    for (int y = 0; same && y < got->h; ++y) {
        same = std::memcmp(static_cast<const char*>(expected->pixels) + y * expected->pitch,
                   static_cast<const char*>(got->pixels) + y * got->pitch, static_cast<size_t>(got->w) * 4)
            == 0;
    }
    SDL_FreeSurface(expected);
    return same;
}

// A 2x1 PNG in the given libpng format, written by libpng itself.
std::string WritePng(
    png_uint_32 format, const std::vector<std::uint8_t>& pixels, const std::vector<std::uint8_t>& colormap = {})
{
    png_image image {};
    image.version = PNG_IMAGE_VERSION;
    image.width = 2;
    image.height = 1;
    image.format = format;
    image.colormap_entries = static_cast<png_uint_32>(colormap.size() / 4);
    png_alloc_size_t size = 0;
    const void* map = colormap.empty() ? nullptr : colormap.data();
    if (!png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data(), 0, map)) return {};
    std::string bytes(size, '\0');
    if (!png_image_write_to_memory(&image, bytes.data(), &size, 0, pixels.data(), 0, map)) return {};
    return bytes;
}

std::vector<std::uint8_t> Rgba(SDL_Surface* s)
{
    std::vector<std::uint8_t> out;
    for (int y = 0; y < s->h; ++y) {
        const auto* row = static_cast<const std::uint8_t*>(s->pixels) + y * s->pitch;
        out.insert(out.end(), row, row + s->w * 4);
    }
    return out;
}

class DecodedLater : public ::testing::Test {
protected:
    void SetUp() override
    {
        Resources::SetRoot(QUILL_TEST_DATA);
        Texture::ClearCache();
    }
    void TearDown() override { Texture::ClearCache(); }
};

} // namespace

TEST(TextureDecoder, ReadsTheSizeOnlyFromAWellFormedPngHeader)
{
    const std::string good = Bytes(fs::path(QUILL_TEST_DATA) / "ui" / "opaque4.png");
    auto with = [&](size_t at, char byte) {
        std::string bytes = good;
        bytes[at] = byte;
        return bytes;
    };
    struct Case {
        const char* name;
        std::string bytes;
        bool readable;
    } cases[] = {
        { "whole file", good, true },
        { "header only", good.substr(0, 33), true },
        { "cut inside the header", good.substr(0, 30), false },
        { "not a PNG signature", with(1, 'Q'), false },
        { "first chunk not IHDR", with(12, 'X'), false },
        { "header chunk of another length", with(11, 14), false },
        { "zero width", with(19, 0), false },
        { "width past 2^31-1", with(16, '\x80'), false },
        { "text after the signature", Bytes(fs::path(QUILL_TEST_DATA) / "ui" / "broken.png"), false },
    };
    for (const Case& c : cases) {
        int width = -1, height = -1;
        EXPECT_EQ(TextureDecoder::ReadPngSize(c.bytes, width, height), c.readable) << c.name;
        if (c.readable) {
            EXPECT_TRUE(width == 4 && height == 4) << c.name;
        }
    }
}

// With the header's checksum made right again after a change to it.
std::string WithHeaderByte(std::string bytes, size_t at, char byte)
{
    bytes[at] = byte;
    const auto crc = static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(bytes.data() + 12), 17));
    for (int i = 0; i < 4; ++i)
        bytes[29 + i] = static_cast<char>(crc >> (24 - 8 * i));
    return bytes;
}

TEST(TextureDecoder, TheChunkCheckFailsWhatADamagedOrCutOffFileGetsWrong)
{
    const fs::path ui = fs::path(QUILL_TEST_DATA) / "ui";
    const std::string good = Bytes(ui / "opaque4.png"); // IHDR at 8, IDAT at 33 (18 bytes), IEND at 63
    std::string longIdat = good;
    longIdat[33] = '\x7f'; // a length past the end of the file
    struct Case {
        const char* name;
        std::string bytes;
        const char* reason; // empty: sound
    } cases[] = {
        { "opaque", good, "" },
        { "with alpha", Bytes(ui / "alpha4.png"), "" },
        { "sound chunks over image data that does not inflate", Bytes(ui / "bad_pixels.png"), "" },
        { "image data changed", Bytes(ui / "damaged.png"), "the checksum of chunk \"IDAT\" does not match its data" },
        { "cut inside the image data", Bytes(ui / "truncated.png"), "the file ends inside a chunk" },
        { "a chunk longer than the file", longIdat, "the file ends inside a chunk" },
        { "no end chunk", good.substr(0, 63), "the file ends before its end chunk" },
        { "no image data", good.substr(0, 33) + good.substr(63), "the file holds no image data" },
        { "bit depth 3", WithHeaderByte(good, 24, 3),
            "the header gives a colour type, bit depth or method no PNG file has" },
        { "colour type 5", WithHeaderByte(good, 25, 5),
            "the header gives a colour type, bit depth or method no PNG file has" },
        { "interlace method 2", WithHeaderByte(good, 28, 2),
            "the header gives a colour type, bit depth or method no PNG file has" },
        { "text after the signature", Bytes(ui / "broken.png"), "not a PNG file with a sound header" },
    };
    for (const Case& c : cases) {
        std::string reason;
        EXPECT_EQ(TextureDecoder::CheckPngChunks(c.bytes, reason), *c.reason == 0) << c.name;
        EXPECT_EQ(reason, c.reason) << c.name;
    }
}

// A small file may declare a huge picture: past 8192 on a side it is refused from its header,
// before any pixel is made, by the decoder and by a texture load alike.
TEST_F(DecodedLater, APictureLargerThanTheLimitIsRefusedFromItsHeader)
{
    const std::string good = Bytes(fs::path(QUILL_TEST_DATA) / "ui" / "opaque4.png");
    auto sized = [&](std::uint32_t w, std::uint32_t h) {
        std::string bytes = good;
        for (int i = 0; i < 4; ++i) {
            bytes[16 + i] = static_cast<char>(w >> (24 - 8 * i));
            bytes[20 + i] = static_cast<char>(h >> (24 - 8 * i));
        }
        const auto crc = static_cast<std::uint32_t>(
            crc32(0, reinterpret_cast<const Bytef*>(bytes.data() + 12), 17)); // "IHDR" and its data
        for (int i = 0; i < 4; ++i)
            bytes[29 + i] = static_cast<char>(crc >> (24 - 8 * i));
        return bytes;
    };
    const struct {
        std::uint32_t w, h;
        const char* reason;
    } cases[] = {
        { 16384, 16384, "a picture of 16384x16384 pixels is larger than 8192 on a side" },
        { 8193, 1, "a picture of 8193x1 pixels is larger than 8192 on a side" },
        { 1, 100000, "a picture of 1x100000 pixels is larger than 8192 on a side" },
    };
    for (const auto& c : cases) {
        std::string reason;
        EXPECT_EQ(TextureDecoder::Decode(sized(c.w, c.h), reason), nullptr);
        EXPECT_EQ(reason, c.reason);
    }
    // Within the sides, but more rows than so small a file can hold: refused before the pixels
    // are made (a 69-byte file would otherwise take 256 MB before its data ran out).
    std::string reason;
    EXPECT_EQ(TextureDecoder::Decode(sized(8192, 8192), reason), nullptr);
    EXPECT_NE(reason.find("bytes cannot hold the 8192x8192 pixels its header claims"), std::string::npos) << reason;
    const fs::path dir = fs::path(testing::TempDir()) / "huge-picture";
    fs::create_directories(dir / "ui");
    std::ofstream(dir / "ui" / "huge.png", std::ios::binary) << sized(16384, 16384);
    Resources::SetRoot(dir);
    for (bool later : { true, false }) {
        std::string error;
        EXPECT_EQ(later ? Texture::StartLoad("ui/huge", error) : Texture::Load("ui/huge", error), nullptr);
        EXPECT_NE(
            error.find("huge.png': a picture of 16384x16384 pixels is larger than 8192 on a side"), std::string::npos)
            << error;
    }
}

TEST(TextureDecoder, EveryPngColourTypeComesOutAsRgbaAndFailuresPrintNothing)
{
    struct Case {
        const char* name;
        png_uint_32 format;
        std::vector<std::uint8_t> pixels, colormap, rgba;
    } cases[] = {
        { "grey", PNG_FORMAT_GRAY, { 0x00, 0x80 }, {}, { 0, 0, 0, 255, 0x80, 0x80, 0x80, 255 } },
        { "grey and alpha", PNG_FORMAT_GA, { 0x40, 0x00, 0xC0, 0x80 }, {},
            { 0x40, 0x40, 0x40, 0, 0xC0, 0xC0, 0xC0, 0x80 } },
        { "colour", PNG_FORMAT_RGB, { 1, 2, 3, 250, 251, 252 }, {}, { 1, 2, 3, 255, 250, 251, 252, 255 } },
        { "colour and alpha", PNG_FORMAT_RGBA, { 1, 2, 3, 4, 5, 6, 7, 8 }, {}, { 1, 2, 3, 4, 5, 6, 7, 8 } },
        { "palette with transparency", PNG_FORMAT_RGBA_COLORMAP, { 1, 0 }, { 10, 20, 30, 255, 200, 100, 50, 0 },
            { 200, 100, 50, 0, 10, 20, 30, 255 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string bytes = WritePng(c.format, c.pixels, c.colormap);
        ASSERT_FALSE(bytes.empty());
        std::string reason;
        SDL_Surface* s = TextureDecoder::Decode(bytes, reason);
        ASSERT_TRUE(s) << reason;
        EXPECT_EQ(s->format->format, static_cast<Uint32>(SDL_PIXELFORMAT_RGBA32));
        EXPECT_EQ(Rgba(s), c.rgba);
        SDL_FreeSurface(s);
    }

    // A file cut inside its image data fails with libpng's reason, and libpng prints nothing.
    const std::string whole = WritePng(PNG_FORMAT_RGB, { 1, 2, 3, 4, 5, 6 });
    const std::string cut = whole.substr(0, whole.size() - 16);
    std::string reason;
    testing::internal::CaptureStderr();
    SDL_Surface* s = TextureDecoder::Decode(cut, reason);
    const std::string printed = testing::internal::GetCapturedStderr();
    EXPECT_EQ(s, nullptr);
    EXPECT_FALSE(reason.empty());
    EXPECT_EQ(printed, "");
}

TEST(TextureDecoder, TheRowCheckPassesAndFailsWhatTheDecodeDoesWithItsReason)
{
    std::vector<std::pair<std::string, std::string>> files; // name, bytes
    const std::string whole = WritePng(PNG_FORMAT_RGB, { 1, 2, 3, 4, 5, 6 });
    files.emplace_back("made", whole);
    files.emplace_back("cut in its image data", whole.substr(0, whole.size() - 16));
    files.emplace_back("cut in its header", whole.substr(0, 20));
    files.emplace_back("not a PNG", "GIF89a");
    files.emplace_back("palette", WritePng(PNG_FORMAT_RGBA_COLORMAP, { 1, 0 }, { 10, 20, 30, 255, 200, 100, 50, 0 }));
    for (const fs::path& folder :
        { fs::path(QUILL_TEST_DATA) / "ui", fs::path(QUILL_SOURCE_ASSETS) / "images" / "app" })
        for (const auto& entry : fs::directory_iterator(folder))
            if (entry.path().extension() == ".png")
                files.emplace_back(entry.path().string(), *Resources::ReadFile(entry.path()));
    for (const auto& [name, bytes] : files) {
        std::string decodeReason, checkReason;
        SDL_Surface* s = TextureDecoder::Decode(bytes, decodeReason);
        testing::internal::CaptureStderr();
        const bool checked = TextureDecoder::CheckPixels(bytes, checkReason);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << name;
        EXPECT_EQ(checked, s != nullptr) << name << ": " << decodeReason;
        if (s) {
            SDL_FreeSurface(s);
        } else {
            EXPECT_EQ(checkReason, decodeReason) << name;
        }
    }
}

TEST_F(DecodedLater, EveryPictureOfTheAppComesOutAsALoadOnTheSpotGivesIt)
{
    Resources::SetRoot(QUILL_SOURCE_ASSETS);
    std::vector<std::pair<fs::path, std::shared_ptr<Texture>>> started;
    for (const auto& entry : fs::directory_iterator(fs::path(QUILL_SOURCE_ASSETS) / "images")) {
        if (entry.path().extension() != ".png") continue;
        std::string error;
        auto texture = Texture::StartLoad("images/" + entry.path().stem().string(), error);
        ASSERT_TRUE(texture) << error;
        EXPECT_TRUE(texture->Decoding()) << entry.path();
        started.emplace_back(entry.path(), texture);
    }
    ASSERT_GE(started.size(), 10u);
    for (auto& [file, texture] : started) { // all queued at once: several decode side by side
        SDL_Surface* header = IMG_Load(file.c_str());
        ASSERT_TRUE(header);
        EXPECT_EQ(texture->Width(), header->w) << file; // known before the pixels are
        EXPECT_EQ(texture->Height(), header->h) << file;
        SDL_FreeSurface(header);
        std::string error;
        EXPECT_TRUE(texture->Finish(error)) << error;
        EXPECT_FALSE(texture->Decoding());
        EXPECT_TRUE(SamePixels(file, *texture)) << file;
    }
}

TEST_F(DecodedLater, SettingsAndTheCacheApplyAsToALoadOnTheSpot)
{
    std::string error;
    auto texture = Texture::StartLoad("ui/alpha4", error);
    ASSERT_TRUE(texture);
    EXPECT_EQ(Texture::StartLoad("ui/alpha4", error), texture);
    EXPECT_EQ(Texture::Load("ui/alpha4"), texture); // a load on the spot waits for the same texture
    EXPECT_FALSE(texture->Decoding());
    EXPECT_TRUE(texture->Readable()); // ui/alpha4.json
    EXPECT_FLOAT_EQ(*texture->TexelAlpha(1, 0), 1 / 255.0f);

    auto opaque = Texture::StartLoad("ui/opaque4", error);
    ASSERT_TRUE(opaque);
    EXPECT_FALSE(opaque->Readable()); // waits for the pixels, then finds no settings
    EXPECT_FALSE(opaque->Decoding());
}

TEST_F(DecodedLater, ABrokenPictureFailsWithTheErrorOfALoadOnTheSpotAndIsNotKept)
{
    for (const char* path : { "ui/damaged", "ui/truncated" }) {
        std::string onTheSpot;
        ASSERT_FALSE(Texture::Load(path, onTheSpot)) << path;
        EXPECT_NE(onTheSpot.find("Texture: cannot read '"), std::string::npos) << onTheSpot;
        EXPECT_NE(onTheSpot.find(std::string(path) + ".png': "), std::string::npos) << onTheSpot;

        std::string error;
        auto later = Texture::StartLoad(path, error);
        ASSERT_TRUE(later) << path; // its header is sound
        EXPECT_TRUE(later->Decoding());
        std::string failure;
        EXPECT_FALSE(later->Finish(failure));
        EXPECT_EQ(failure, onTheSpot);
        EXPECT_EQ(later->Width(), 0);
        EXPECT_EQ(later->Surface(), nullptr);

        auto again = Texture::StartLoad(path, error); // not cached: read and decoded anew
        ASSERT_TRUE(again);
        EXPECT_NE(again, later);
        EXPECT_TRUE(again->Decoding());
        EXPECT_FALSE(again->Finish(failure));
    }
}

TEST_F(DecodedLater, FirstUseOfPixelsThatNeverCameLogsOneLine)
{
    std::string error;
    auto texture = Texture::StartLoad("ui/damaged", error);
    ASSERT_TRUE(texture);
    LogCapture log;
    EXPECT_EQ(texture->Surface(), nullptr);
    EXPECT_EQ(texture->Surface(), nullptr);
    EXPECT_FALSE(texture->TexelAlpha(0, 0).has_value());
    ASSERT_EQ(log.Errors().size(), 1u);
    EXPECT_NE(log.Errors()[0].find("damaged.png"), std::string::npos) << log.Errors()[0];
    std::string failure;
    EXPECT_FALSE(texture->Finish(failure)); // asked again, it still says why
    EXPECT_EQ(failure, log.Errors()[0]);
}

namespace {

class ScenePictures : public DecodedLater {
protected:
    LoadResult Load(const std::string& text)
    {
        const auto file = dir / "pictures.json";
        std::ofstream(file) << text;
        return engine.LoadSceneFile(file);
    }
    Engine engine;
    quilltest::TempFolder folder { "quill-ui-pictures" };
    fs::path dir = folder.Path();
};

// One object a line, so that the line of an error says which object failed.
std::string PictureScene(std::initializer_list<std::string> objects)
{
    std::string text = "{ \"objects\": [\n";
    for (const std::string& o : objects)
        text += (text.back() == '\n' ? "" : ",\n") + o;
    return text + "\n] }";
}

std::string Picture(const std::string& name, const std::string& sprite)
{
    return "{ \"name\": \"" + name + "\", \"components\": [ { \"type\": \"Image\", \"sprite\": " + sprite + " } ] }";
}

} // namespace

TEST_F(ScenePictures, ALoadLeavesThePixelsToTheirFirstUseAndAFrameSendsTheRestToTheWorkers)
{
    const LoadResult r = Load(PictureScene({ Picture("A", "\"ui/alpha4\""),
        Picture("B", "{ \"texture\": \"ui/opaque4\", \"rect\": [1, 1, 2, 2] }"), Picture("C", "\"ui/alpha4\"") }));
    ASSERT_TRUE(r.ok) << r.error;
    auto texture
        = [&](const char* name) { return engine.Find(name)->GetComponent<Image>()->SharedSprite()->GetTexture(); };
    for (const char* name : { "A", "B", "C" }) {
        EXPECT_TRUE(texture(name)->Decoding()) << name; // the load did not wait
        EXPECT_EQ(texture(name)->Width(), 4) << name; // but the size is known
    }
    EXPECT_EQ(engine.Find("B")->GetComponent<Image>()->SharedSprite()->TextureRect(), (Rect { 1, 1, 2, 2 }));
    EXPECT_EQ(engine.LateChecksWaiting(), 3u);

    // A use of the pixels waits for them (decoding them there); the same picture is one texture.
    EXPECT_TRUE(SamePixels(fs::path(QUILL_TEST_DATA) / "ui" / "alpha4.png", *texture("A")));
    EXPECT_FALSE(texture("C")->Decoding());
    EXPECT_TRUE(texture("B")->Decoding());

    // After a frame the checks begin on the workers, two at a time, and close as they settle.
    engine.Frame(1 / 60.0f);
    EXPECT_EQ(engine.LateChecksWaiting(), 1u);
    for (int i = 0; i < 100000 && engine.LateChecksOpen() > 0; ++i) {
        std::this_thread::yield();
        engine.Frame(1 / 60.0f);
    }
    EXPECT_EQ(engine.LateChecksOpen(), 0u);
    // Checked a row at a time and drawn by nothing, B kept no pixels; its first use decodes them.
    EXPECT_TRUE(texture("B")->Decoding());
    EXPECT_TRUE(SamePixels(fs::path(QUILL_TEST_DATA) / "ui" / "opaque4.png", *texture("B")));
    EXPECT_FALSE(texture("B")->Decoding());
}

TEST_F(ScenePictures, PicturesUnusedForAWhileLetTheirPixelsGoWhenOverTheBudget)
{
    const LoadResult r = Load(PictureScene({ Picture("A", "\"ui/alpha4\""), Picture("B", "\"ui/opaque4\"") }));
    ASSERT_TRUE(r.ok) << r.error;
    auto texture
        = [&](const char* name) { return engine.Find(name)->GetComponent<Image>()->SharedSprite()->GetTexture(); };
    const auto readable = texture("A"), plain = texture("B"); // alpha4's settings make it readable
    ASSERT_TRUE(readable->Surface() && plain->Surface()); // both decoded: 64 bytes each
    readable->MarkUsed(10);
    plain->MarkUsed(50);
    EXPECT_EQ(Texture::DecodedBytes(), 128u);
    EXPECT_EQ(Texture::ReleaseUnused(128, 100, 10), 0u); // within the budget: nothing goes
    EXPECT_EQ(Texture::ReleaseUnused(100, 55, 10), 0u); // B was drawn 5 frames ago; A's texels are read
    EXPECT_EQ(Texture::ReleaseUnused(100, 60, 10), 64u); // B, unused for 10 frames
    EXPECT_TRUE(plain->Decoding());
    EXPECT_FALSE(readable->Decoding());
    EXPECT_EQ(Texture::DecodedBytes(), 64u);
    EXPECT_TRUE(SamePixels(fs::path(QUILL_TEST_DATA) / "ui" / "opaque4.png", *plain)); // they come again
    // A picture changed in memory keeps its pixels.
    plain->SetTexel(0, 0, 1, 2, 3, 4);
    EXPECT_FALSE(plain->ReleasePixels());
}

// A scene replaced before it drew a frame leaves decodes behind that nothing will draw (the
// policy's background when the policy was accepted earlier): they are dropped, and a picture the
// new scene shows keeps its pixels.
TEST_F(ScenePictures, ADecodeOfAPictureNothingHoldsAnyMoreIsDroppedAndComesAgainAtItsUse)
{
    fs::create_directories(dir / "ui");
    for (const char* name : { "a", "b" })
        fs::copy_file(fs::path(QUILL_TEST_DATA) / "ui" / "opaque4.png", dir / "ui" / (std::string(name) + ".png"));
    Resources::SetRoot(dir);
    ASSERT_TRUE(Load(PictureScene({ Picture("Left", "\"ui/a\""), Picture("Kept", "\"ui/b\"") })).ok);
    auto texture
        = [&](const char* name) { return engine.Find(name)->GetComponent<Image>()->SharedSprite()->GetTexture(); };
    const std::weak_ptr<Texture> left = texture("Left");
    for (int i = 0; i < 100000 && !(texture("Left")->Settled() && texture("Kept")->Settled()); ++i)
        std::this_thread::yield();
    ASSERT_TRUE(texture("Left")->Settled() && texture("Kept")->Settled()); // both decoded on the workers

    ASSERT_TRUE(Load(PictureScene({ Picture("Kept", "\"ui/b\"") })).ok); // Left's scene is gone
    EXPECT_EQ(Texture::DropUnheldDecodes(), 1u);
    EXPECT_TRUE(texture("Kept")->Settled());
    const std::shared_ptr<Texture> again = left.lock(); // still in the cache, waiting for a use
    ASSERT_TRUE(again);
    EXPECT_FALSE(again->Settled());
    EXPECT_TRUE(SamePixels(fs::path(QUILL_TEST_DATA) / "ui" / "opaque4.png", *again));
    EXPECT_EQ(Texture::DropUnheldDecodes(), 0u); // decoded for a use, it is no decode left behind
}

TEST_F(ScenePictures, WhatTheSceneShowsOnceLoadedDecodesAsItIsRead)
{
    // The picture of an active object's enabled part goes to the workers from the load itself;
    // one of an inactive object, of one under an inactive parent, or of a disabled part waits for
    // its first use or for the first frame.
    fs::create_directories(dir / "ui");
    for (const char* name : { "a", "b", "c", "d" })
        fs::copy_file(fs::path(QUILL_TEST_DATA) / "ui" / "opaque4.png", dir / "ui" / (std::string(name) + ".png"));
    Resources::SetRoot(dir);
    const LoadResult r = Load(PictureScene({ Picture("Shown", "\"ui/a\""),
        "{ \"name\": \"Off\", \"active\": false, \"components\": [ { \"type\": \"Image\", \"sprite\": "
        "\"ui/b\" } ] }",
        "{ \"name\": \"Parent\", \"active\": false, \"children\": [ " + Picture("Child", "\"ui/c\"") + " ] }",
        "{ \"name\": \"Disabled\", \"components\": [ { \"type\": \"Image\", \"enabled\": false, "
        "\"sprite\": \"ui/d\" } ] }" }));
    ASSERT_TRUE(r.ok) << r.error;
    auto texture = [&](const char* name) {
        return engine.FindIncludingInactive(name)->GetComponent<Image>()->SharedSprite()->GetTexture();
    };
    for (int i = 0; i < 100000 && !texture("Shown")->Settled(); ++i)
        std::this_thread::yield();
    EXPECT_TRUE(texture("Shown")->Settled());
    for (const char* name : { "Off", "Child", "Disabled" })
        EXPECT_FALSE(texture(name)->Settled()) << name;
}

TEST_F(ScenePictures, PixelsThatFailAfterTheLoadAreReportedOnceWithTheirPlace)
{
    const std::string good = Picture("Good", "\"ui/alpha4\"");
    const std::string bad = Picture("Bad", "\"ui/bad_pixels\"");
    const std::string sheet = Picture("Sheet", "{ \"texture\": \"ui/bad_pixels\", \"rect\": [0, 0, 2, 2] }");
    struct Case {
        const char* name;
        std::string text;
        bool drawnFirst; // the pixels are used before the frame
        const char* where; // in the one error line
    } cases[] = {
        { "not drawn before the frame", PictureScene({ good, bad }), false, "pictures.json:3:" },
        { "in two objects", PictureScene({ bad, good, sheet }), false, "pictures.json:2:" },
        { "drawn before the frame", PictureScene({ good, bad }), true, "bad_pixels.png" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Texture::ClearCache();
        LogCapture log;
        const LoadResult r = Load(c.text);
        ASSERT_TRUE(r.ok) << r.error; // every chunk of the file is sound
        if (c.drawnFirst) {
            EXPECT_EQ(engine.Find("Bad")->GetComponent<Image>()->SharedSprite()->GetTexture()->Surface(), nullptr);
        }
        engine.Frame(1 / 60.0f);
        for (int i = 0; i < 100000 && engine.LateChecksOpen() > 0; ++i) {
            std::this_thread::yield();
            engine.Frame(1 / 60.0f);
        }
        ASSERT_EQ(log.Errors().size(), 1u);
        const std::string line = log.Errors()[0];
        EXPECT_NE(line.find(c.where), std::string::npos) << line;
        EXPECT_NE(line.find("Texture: cannot read '"), std::string::npos) << line;
        EXPECT_NE(line.find("bad_pixels.png': "), std::string::npos) << line;
        if (!c.drawnFirst) {
            EXPECT_NE(line.find(": Image.sprite: "), std::string::npos) << line;
        }
        EXPECT_NE(engine.Find("Good"), nullptr); // the scene stays, the one picture draws nothing
    }
}

// The pictures of a scene loaded at the end of a frame (a load asked for during it) wait for
// the next frame, which draws that scene first; only then do the rest go to the workers. Those
// of the scene it replaced unseen are dropped.
TEST_F(ScenePictures, PicturesOfASceneLoadedAtAFramesEndWaitForTheNextFrame)
{
    fs::create_directories(dir / "scenes");
    fs::create_directories(dir / "ui");
    for (const char* file : { "alpha4.png", "opaque4.png" })
        fs::copy_file(fs::path(QUILL_TEST_DATA) / "ui" / file, dir / "ui" / file);
    std::ofstream(dir / "scenes" / "build-order.json") << R"({ "scenes": ["one", "two"] })";
    std::ofstream(dir / "scenes" / "one.json") << PictureScene({ Picture("A", "\"ui/alpha4\"") });
    std::ofstream(dir / "scenes" / "two.json")
        << PictureScene({ Picture("B", "\"ui/opaque4\""), Picture("C", "\"ui/opaque4\"") });
    Resources::SetRoot(dir);
    ASSERT_TRUE(engine.LoadBuildOrder().ok);
    ASSERT_TRUE(engine.LoadSceneNow(0).ok);
    EXPECT_EQ(engine.LateChecksWaiting(), 1u);
    const int asks = engine.AddPhaseCallback(FramePhase::Late, [&] { engine.LoadScene(1); });
    engine.Frame(1 / 60.0f);
    engine.RemovePhaseCallback(asks);
    ASSERT_NE(engine.Find("B"), nullptr);
    // Scene one was replaced at the end of its only frame, so it was not drawn: its pictures
    // are not checked beside scene two's load; scene two's wait for its first frame.
    EXPECT_EQ(engine.LateChecksWaiting(), 2u);
    EXPECT_EQ(engine.LateChecksOpen(), 2u);
    engine.Frame(1 / 60.0f);
    EXPECT_EQ(engine.LateChecksWaiting(), 0u);
}

TEST_F(ScenePictures, TheFirstFailureInTheFileIsReportedWhetherPictureOrText)
{
    const std::string damaged = Picture("Damaged", "\"ui/damaged\"");
    const std::string good = Picture("Good", "\"ui/alpha4\"");
    const std::string unknownKey = "{ \"name\": \"Odd\", \"colour\": 1 }";
    const std::string badReference = "{ \"name\": \"Ref\", \"components\": [ { \"type\": \"Image\" }, "
                                     "{ \"type\": \"Button\", \"targetGraphic\": \"Nowhere\" } ] }";
    struct Case {
        const char* name;
        std::string text;
        const char* where; // file:line of the reported error
        const char* what;
    } cases[] = {
        { "a broken picture", PictureScene({ good, damaged }),
            "pictures.json:3:", "Damaged: Image.sprite: Texture: cannot read '" },
        { "a broken picture before a bad key", PictureScene({ damaged, good, unknownKey }),
            "pictures.json:2:", "Texture: cannot read '" },
        { "a broken picture before a bad reference", PictureScene({ damaged, badReference }),
            "pictures.json:2:", "Texture: cannot read '" },
        { "a bad key before a broken picture", PictureScene({ good, unknownKey, damaged }),
            "pictures.json:3:", "unknown key \"colour\"" },
        { "a broken object form",
            PictureScene({ Picture("Sheet", "{ \"texture\": \"ui/truncated\", \"border\": [1, 1, 1, 1] }") }),
            "pictures.json:2:", "Sheet: Image.sprite: Texture: cannot read '" },
    };
    for (const Case& c : cases) {
        const LoadResult r = Load(c.text);
        ASSERT_FALSE(r.ok) << c.name;
        EXPECT_NE(r.error.find(c.where), std::string::npos) << c.name << ": " << r.error;
        EXPECT_NE(r.error.find(c.what), std::string::npos) << c.name << ": " << r.error;
        EXPECT_EQ(engine.Find("Good"), nullptr) << c.name; // nothing of a failed file is in the scene
    }
    // The good picture was kept, the broken ones were not.
    std::string error;
    auto kept = Texture::StartLoad("ui/alpha4", error);
    EXPECT_EQ(Texture::StartLoad("ui/alpha4", error), kept);
    EXPECT_TRUE(kept->Finish(error)) << error;
    EXPECT_TRUE(Texture::StartLoad("ui/damaged", error)->Decoding());
}
