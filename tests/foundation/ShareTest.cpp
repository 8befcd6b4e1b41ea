// Sharing and saving screenshots through the recording Java bridge: the exact call sequences,
// what a failing step stops, the capture arithmetic against a screen whose every pixel tells
// where it lies, and the files written.
#include "foundation/Share.h"

#include "WidgetWorld.h"
#include "foundation/VToast.h"
#include "localization/DLanguage.h"
#include "platform/android/RecordingJavaBridge.h"
#include "platform/capture/PngCodec.h"
#include "platform/capture/PngWorker.h"
#include "platform/capture/ScreenCapture.h"
#include "platform/log/Log.h"
#include "support/TempFolder.h"

#include <SDL.h>
#include <cstdlib>
#include <filesystem>

using namespace quill;
using quilltest::WidgetWorld;
namespace fs = std::filesystem;

namespace {

// The colour of screen pixel (x, y), y from the bottom: both coordinates can be read back.
Rgba8 Tell(int x, int y)
{
    // Red and green hold the low eight bits of x and y; blue packs the bits above them, x in its
    // low half and y in its high half. Pixel (540, 960) becomes red 28, green 192, blue 2 + 3 * 16
    // = 50. The colours stay distinct while both coordinates are below 4096, so a larger screen
    // needs another packing.
    return { static_cast<std::uint8_t>(x & 255), static_cast<std::uint8_t>(y & 255),
        static_cast<std::uint8_t>((x >> 8) | ((y >> 8) << 4)), 255 };
}

class Sharing : public WidgetWorld {
protected:
    void SetUp() override
    {
        WidgetWorld::SetUp();
        Device::SetDataFolder(dir / "data");
        bridge = std::make_shared<RecordingJavaBridge>();
        JavaBridge::SetCurrent(bridge);
        VToast::showEvent.Subscribe([this](const std::string& t) { toasts.push_back(t); }).AddTo(toastBag);
        Screen(1080, 1920);
        share = &engine.CreateObject("GameRoot").AddComponent<Share>();
    }
    void TearDown() override
    {
        // The order matters: the capture lets go of the renderer before it is destroyed, and the
        // renderer goes before the surface it draws into.
        ScreenCapture::SetScreenRenderer(nullptr);
        if (renderer) SDL_DestroyRenderer(renderer);
        if (surface) SDL_FreeSurface(surface);
        JavaBridge::SetCurrent(nullptr);
        // Tests install lambdas that hold references to their own locals. Those are gone once the
        // test body returns, so the source may not survive into the next test.
        Share::shareRectSource = nullptr;
    }

    // A screen of this size (the canvas scales to it), drawn with the telling pattern.
    void Screen(int w, int h)
    {
        // A test may call this again after SetUp, so the earlier screen is taken down first, in
        // the same order as in TearDown.
        ScreenCapture::SetScreenRenderer(nullptr);
        if (renderer) SDL_DestroyRenderer(renderer);
        if (surface) SDL_FreeSurface(surface);
        Device::SetScreen(w, h, 420);
        // RGBA32 fixes the order of the bytes in memory on every platform, which is what lets the
        // loop below write r, g, b and a one byte at a time.
        surface = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
        auto* px = static_cast<std::uint8_t*>(surface->pixels);
        for (int row = 0; row < h; ++row) {
            for (int x = 0; x < w; ++x) {
                // Surface rows run from the top while Tell counts y from the bottom. On a screen
                // 1920 high, row 0 is y 1919 and row 1919 is y 0.
                Rgba8 c = Tell(x, h - 1 - row);
                // Rows are stepped by the pitch, in bytes, because SDL may pad a row beyond w * 4.
                std::uint8_t* p = px + row * surface->pitch + x * 4;
                p[0] = c.r, p[1] = c.g, p[2] = c.b, p[3] = c.a;
            }
        }
        // A software renderer works directly on the surface's pixels, so reading it back yields
        // the pattern written above without anything being drawn.
        renderer = SDL_CreateSoftwareRenderer(surface);
        ScreenCapture::SetScreenRenderer(renderer);
        Frame(); // the canvas takes the screen's scale
    }

    // Position is counted from the middle of the canvas to the middle of the rectangle, in canvas
    // units. The scale goes on the object and leaves `size` alone, so tests can tell the two
    // factors of the capture scale apart.
    RectTransform& Area(Vec2 position, Vec2 size, float scale = 1.0f)
    {
        Image& img = Element("ShareRect", position, size);
        img.Object().SetLocalScale({ scale, scale, 1 });
        return *RectTransform::Of(img.Object());
    }

    // Frames until the worker has handed everything back and `done` holds (or 200 frames).
    template <class F> void RunUntil(F done)
    {
        // The worker is waited for before the frame, so a finished picture is there for that frame
        // to pick up. The limit turns a result that never comes into a failed expectation instead
        // of a hang.
        for (int i = 0; i < 200 && !done(); ++i) {
            PngWorker::Shared().WaitIdle();
            Frame();
        }
    }
    // For outcomes with nothing to wait for, such as a share that must not open: a fixed run of
    // frames gives a late call or toast the chance to appear before the test checks that there is
    // none.
    void Settle()
    {
        for (int i = 0; i < 6; ++i) {
            PngWorker::Shared().WaitIdle();
            Frame();
        }
    }

    std::vector<std::string> CallsAfterActivity() const { return bridge->Calls(); }

    quilltest::TempFolder folder { "quill-share" };
    // Initialised from `folder`, so it must stay declared after it.
    fs::path dir = folder.Path();
    std::shared_ptr<RecordingJavaBridge> bridge;
    SDL_Surface* surface = nullptr;
    SDL_Renderer* renderer = nullptr;
    Share* share = nullptr;
    std::vector<std::string> toasts;
    // Declared after `toasts`, so it is destroyed before the vector that its subscription writes
    // to.
    SubscriptionBag toastBag;
};

// Every pixel of the image came from the screen pixel the capture arithmetic says.
void ExpectReadFrom(const RgbaImage& image, int left, int bottom)
{
    // A fatal assertion leaves only this helper, not the calling test. It is needed here because
    // an empty image would make the coordinates below negative.
    ASSERT_FALSE(image.Empty());
    const int h = image.Height();
    // Four corners and the middle are sampled: a shifted, flipped or wrongly scaled capture
    // changes at least one corner.
    for (auto [ix, iy] : { std::pair { 0, 0 }, { image.Width() - 1, 0 }, { 0, h - 1 }, { image.Width() - 1, h - 1 },
             { image.Width() / 2, h / 2 } }) {
        // Image rows run down from the top, screen y runs up. With bottom 860 and height 200,
        // image row 0 must come from y 1059 and row 199 from y 860.
        EXPECT_EQ(image.Pixel(ix, iy), Tell(left + ix, bottom + (h - 1 - iy))) << ix << "," << iy;
    }
}

} // namespace

TEST_F(Sharing, ShareWithImageWritesThePngThenOffersItThroughAChooser)
{
    RectTransform& rt = Area({ 0, 0 }, { 400, 200 });
    LogCapture log;
    share->OnShareTextWithImage("Look at this", "shot", &rt);
    Frame();
    EXPECT_TRUE(bridge->Calls().empty()); // nothing before the frame after the call is drawn
    RunUntil([&] { return !bridge->started.empty(); });

    // The number after # counts handles in the order they were given out. Calls whose result is
    // not used take one too: setAction, setType and the first putExtra account for 3 to 5, which
    // makes the File number 6. Adding, dropping or moving a call therefore shifts the later
    // numbers.
    const std::vector<std::string> expected {
        "class android.content.Intent",
        "new android.content.Intent()",
        "get android.content.Intent#1.ACTION_SEND",
        "android.content.Intent#2.setAction(\"android.intent.action.SEND\")",
        "android.content.Intent#2.setType(\"image/*\")",
        "get android.content.Intent#1.EXTRA_TEXT",
        "android.content.Intent#2.putExtra(\"android.intent.extra.TEXT\", \"Look at this\")",
        "new java.io.File(\"" + (dir / "data" / "shot.png").string() + "\")",
        "class android.net.Uri",
        "static android.net.Uri#7.fromFile(java.io.File#6)",
        "java.io.File#6.exists()",
        "get android.content.Intent#1.EXTRA_STREAM",
        "android.content.Intent#2.putExtra(\"android.intent.extra.STREAM\", android.net.Uri#8)",
        "static android.content.Intent#1.createChooser(android.content.Intent#2, \"Share\")",
        "class org.quillmere.player.QuillPlayer",
        "get org.quillmere.player.QuillPlayer#11.currentActivity",
        "android.app.Activity#12.startActivity(android.content.Intent#10)",
    };
    EXPECT_EQ(bridge->Calls(), expected);
    EXPECT_TRUE(log.Contains("File exist : True"));
    ASSERT_EQ(bridge->started.size(), 1u);
    const StartedActivity& sheet = bridge->started[0];
    EXPECT_TRUE(sheet.chooser);
    EXPECT_EQ(sheet.chooserTitle, "Share");
    EXPECT_EQ(sheet.action, "android.intent.action.SEND");
    EXPECT_EQ(sheet.type, "image/*");
    EXPECT_EQ(sheet.text, "Look at this");
    EXPECT_EQ(sheet.stream, (dir / "data" / "shot.png").string());
    EXPECT_EQ(bridge->LiveHandles(), 0); // every handle went back

    PngDecodeResult png = PngCodec::DecodeFile(dir / "data" / "shot.png");
    ASSERT_TRUE(png.ok) << png.error;
    EXPECT_EQ(png.image.Width(), 400);
    EXPECT_EQ(png.image.Height(), 200);
    // The canvas scale is 1 here and the rectangle sits in the middle of 1080 x 1920, so its left
    // edge is 340 and its bottom edge 860.
    ExpectReadFrom(png.image, 540 - 200, 960 - 100);
    for (const auto& e : fs::directory_iterator(dir / "data"))
        EXPECT_EQ(e.path().filename(), "shot.png"); // no partial file is left beside it
}

TEST_F(Sharing, TheCaptureScaleIsTheCanvasTimesTheRectangleOnBothAxes)
{
    Screen(1620, 2880); // canvas scale 1.5
    // The canvas gives 1620 / 1080 = 1.5 and the object's own scale 2, together 3, so 100 x 50
    // units become 300 x 150 pixels. The offset is multiplied by 1.5 alone, since an object's own
    // scale does not move its centre: 100 becomes 150 and -200 becomes -300.
    RectTransform& rt = Area({ 100, -200 }, { 100, 50 }, 2.0f); // k = 3
    EXPECT_FLOAT_EQ(Share::CaptureScale(rt), 3.0f);
    share->OnShareTextWithImage("t", "scaled", &rt);
    RunUntil([&] { return !bridge->started.empty(); });
    PngDecodeResult png = PngCodec::DecodeFile(dir / "data" / "scaled.png");
    ASSERT_TRUE(png.ok) << png.error;
    EXPECT_EQ(png.image.Width(), 300);
    EXPECT_EQ(png.image.Height(), 150);
    // Centred on the rectangle: (810 + 150, 1440 - 300) in screen pixels.
    ExpectReadFrom(png.image, 810 + 150 - 150, 1440 - 300 - 75);
}

TEST_F(Sharing, AFractionalSizeTruncatesTheImageButNotTheSourceArea)
{
    // Half pixels on both axes: 101 * 1.5 = 151.5 and 51 * 1.5 = 76.5. The area keeps the
    // fractions, so its left edge is 540 - 75.75 = 464.25; cutting the size to 151 first would
    // have given 464.5.
    RectTransform& rt = Area({ 0, 0 }, { 101, 51 }, 1.5f); // 151.5 x 76.5
    Rect area = Share::CaptureArea(rt, Share::CaptureScale(rt));
    EXPECT_FLOAT_EQ(area.width, 151.5f);
    EXPECT_FLOAT_EQ(area.height, 76.5f);
    EXPECT_FLOAT_EQ(area.x, 540 - 75.75f);
    share->OnShareTextWithImage("t", "frac", &rt);
    RunUntil([&] { return !bridge->started.empty(); });
    PngDecodeResult png = PngCodec::DecodeFile(dir / "data" / "frac.png");
    ASSERT_TRUE(png.ok) << png.error;
    EXPECT_EQ(png.image.Width(), 151);
    EXPECT_EQ(png.image.Height(), 76);
    ExpectReadFrom(png.image, 464, 921); // floor(464.25), floor(921.75)
}

TEST_F(Sharing, ARectangleHungFromItsTopIsReadWhereItIsDrawn)
{
    RectTransform& rt = Area({ 0, 100 }, { 200, 100 }); // centre (540, 1060) before the pivot moves
    // With the pivot at the top edge the rectangle covers y 960 to 1060. Arithmetic that took the
    // pivot for the centre would answer 1010 for the bottom edge.
    rt.SetPivot({ 0.5f, 1 }); // the same place for the pivot: the rectangle now hangs below it
    const Rect area = Share::CaptureArea(rt, Share::CaptureScale(rt));
    EXPECT_FLOAT_EQ(area.x, 540 - 100);
    EXPECT_FLOAT_EQ(area.y, 1060 - 100);
    EXPECT_FLOAT_EQ(area.height, 100);
}

TEST_F(Sharing, AFailingStepStopsTheShareThere)
{
    // Each step of the share, set to fail: nothing after it is asked and no sheet opens.
    for (const char* step : { "android.content.Intent", "setAction", "EXTRA_TEXT", "java.io.File", "fromFile", "exists",
             "EXTRA_STREAM", "createChooser", "currentActivity", "startActivity" }) {
        SCOPED_TRACE(step);
        // A new bridge for each step, so neither the recorded calls nor the failure armed for the
        // previous step carries over.
        bridge = std::make_shared<RecordingJavaBridge>();
        JavaBridge::SetCurrent(bridge);
        bridge->FailOn(step);
        LogCapture log;
        share->OnShareTextWithImage("t", "fail", &Area({ 0, 0 }, { 100, 100 }));
        Settle();
        EXPECT_TRUE(bridge->started.empty());
        ASSERT_FALSE(bridge->Calls().empty());
        // The failing call itself is recorded, so it must be the last entry; anything after it
        // would mean the share went on.
        EXPECT_NE(bridge->Calls().back().find(step), std::string::npos) << bridge->Calls().back();
        EXPECT_TRUE(log.Contains(std::string(step) + " failed"));
        // Handles taken before the failure have to be released on this early way out as well.
        EXPECT_EQ(bridge->LiveHandles(), 0);
    }
}

TEST_F(Sharing, AShareFileThatCannotBeWrittenStopsTheShareWithAToast)
{
    // The data folder cannot be made (a file stands where it should be), or a folder stands
    // under the picture's own name: nothing is shared, not even an older file of that name.
    fs::create_directories(dir / "data" / "taken.png" / "inside");
    // A plain file used as a parent folder makes creating the data folder below it impossible. In
    // the other case the folder named taken.png is not empty, so it cannot simply be replaced by a
    // file.
    std::FILE* f = std::fopen((dir / "blocker").c_str(), "w");
    std::fclose(f);
    struct Case {
        fs::path folder;
        const char* name;
    };
    for (const Case& c : { Case { dir / "blocker" / "data", "lost" }, Case { dir / "data", "taken" } }) {
        SCOPED_TRACE(c.name);
        Device::SetDataFolder(c.folder);
        toasts.clear();
        LogCapture log;
        share->OnShareTextWithImage("text", c.name, &Area({ 0, 0 }, { 100, 100 }));
        RunUntil([&] { return !toasts.empty(); });
        // The toast alone does not prove that the share ended, so a few more frames run before the
        // bridge is checked.
        Settle();
        EXPECT_TRUE(bridge->started.empty());
        // The picture is written before the first call to Java, so a failed write leaves the
        // bridge untouched, not merely without a started activity.
        EXPECT_TRUE(bridge->Calls().empty());
        EXPECT_EQ(toasts, std::vector<std::string> { "Could not prepare the picture. Check the free space" });
        EXPECT_TRUE(log.Contains("nothing is shared"));
    }
}

TEST_F(Sharing, TwoSharesWithOneNameOverwriteTheFile)
{
    share->OnShareTextWithImage("a", "same", &Area({ -300, 0 }, { 100, 100 }));
    // The first share has to be finished before the second begins; otherwise both would be under
    // way with the same file name.
    RunUntil([&] { return bridge->started.size() == 1; });
    share->OnShareTextWithImage("b", "same", &Area({ 300, 0 }, { 60, 40 }));
    RunUntil([&] { return bridge->started.size() == 2; });
    PngDecodeResult png = PngCodec::DecodeFile(dir / "data" / "same.png");
    ASSERT_TRUE(png.ok) << png.error;
    // The second picture is smaller on both axes, so a file left over from the first share would
    // show up as a width of 100.
    EXPECT_EQ(png.image.Width(), 60);
    ExpectReadFrom(png.image, 840 - 30, 960 - 20);
}

TEST_F(Sharing, SaveImageCapturesTheControllersRectangleAndInsertsItIntoTheGallery)
{
    RectTransform& controllers = Area({ 0, 300 }, { 200, 120 });
    // OnSaveImage takes no rectangle; it asks this source for one.
    Share::shareRectSource = [&] { return &controllers; };
    Area({ 0, -300 }, { 50, 50 }); // another rectangle, not the one captured
    LogCapture log;
    share->OnSaveImage("Quillmere", "gallery_shot");
    RunUntil([&] { return !toasts.empty(); });

    // The byte count depends on the encoder, so it is taken from the picture the bridge received.
    // `at` throws if none arrived, where an index would read past the end. insertImage gets the
    // title before the description, the reverse of the order in which OnSaveImage takes them.
    const std::vector<std::string> expected {
        "class org.quillmere.player.QuillPlayer",
        "get org.quillmere.player.QuillPlayer#1.currentActivity",
        "android.app.Activity#2.getContentResolver()",
        "class android.graphics.BitmapFactory",
        "static android.graphics.BitmapFactory#4.decodeByteArray(byte["
            + std::to_string(bridge->gallery.at(0).png.size()) + "], 0, "
            + std::to_string(bridge->gallery.at(0).png.size()) + ")",
        "class android.provider.MediaStore$Images$Media",
        "static android.provider.MediaStore$Images$Media#6.insertImage(android.content.ContentResolver#3, "
        "android.graphics.Bitmap#5, \"gallery_shot\", \"Quillmere\")",
    };
    EXPECT_EQ(bridge->Calls(), expected);
    ASSERT_EQ(bridge->gallery.size(), 1u);
    EXPECT_EQ(bridge->gallery[0].title, "gallery_shot");
    EXPECT_EQ(bridge->gallery[0].description, "Quillmere");
    PngDecodeResult png = PngCodec::Decode(bridge->gallery[0].png);
    ASSERT_TRUE(png.ok) << png.error;
    EXPECT_EQ(png.image.Width(), 200);
    EXPECT_EQ(png.image.Height(), 120);
    // The centre lies at (540, 1260); half of 200 x 120 taken off gives left 440 and bottom 1200.
    ExpectReadFrom(png.image, 440, 960 + 300 - 60);
    EXPECT_EQ(toasts, std::vector<std::string> { "Saved" });
    EXPECT_EQ(bridge->LiveHandles(), 1); // only the kept activity
    EXPECT_FALSE(fs::exists(dir / "data" / "gallery_shot.png")); // the gallery has it, not the data folder

    // The activity is kept: a second save does not read it again.
    bridge->ClearCalls();
    share->OnSaveImage("Quillmere", "again");
    RunUntil([&] { return toasts.size() == 2; });
    EXPECT_EQ(bridge->Calls().front(), "android.app.Activity#2.getContentResolver()");
}

// A save that did not happen says so: a failing step of the gallery call, or the media store
// answering null (the pictures folder cannot be written), gives the error toast, never "Saved".
TEST_F(Sharing, AFailedSaveShowsTheErrorToastAndReleasesItsHandles)
{
    RectTransform& rt = Area({ 0, 0 }, { 100, 100 });
    Share::shareRectSource = [&] { return &rt; };
    // Only steps after the activity has been fetched are listed, because the check at the end of
    // the loop counts on its handle being alive.
    for (const char* step :
        { "getContentResolver", "decodeByteArray", "android.provider.MediaStore$Images$Media", "insertImage" }) {
        SCOPED_TRACE(step);
        bridge = std::make_shared<RecordingJavaBridge>();
        JavaBridge::SetCurrent(bridge);
        bridge->FailOn(step);
        toasts.clear();
        share->OnSaveImage("Quillmere", "x");
        Settle();
        EXPECT_EQ(toasts, std::vector<std::string> { "Could not save the picture to the gallery" });
        EXPECT_TRUE(bridge->gallery.empty());
        EXPECT_NE(bridge->Calls().back().find(step), std::string::npos);
        // This holds for each new bridge in turn, so the activity must be fetched anew when the
        // bridge changes; one kept from the previous bridge would leave the count at 0.
        EXPECT_EQ(bridge->LiveHandles(), 1); // the kept activity alone: resolver and classes went back
    }

    // No call fails here, yet the store answers with an empty address. Success must be judged by
    // that answer and not only by the absence of an error.
    struct NoAddress : RecordingJavaBridge {
        std::string InsertImage(const std::vector<std::uint8_t>&, const std::string&, const std::string&) override
        {
            return "";
        }
    };
    JavaBridge::SetCurrent(std::make_shared<NoAddress>());
    // Another language shows that the error toast goes through the translations and is not a fixed
    // English text.
    DTools::DLanguage::Set(SystemLanguage::Russian);
    toasts.clear();
    LogCapture log;
    share->OnSaveImage("Quillmere", "x");
    RunUntil([&] { return !toasts.empty(); });
    EXPECT_EQ(toasts, std::vector<std::string> { "Не удалось сохранить картинку в галерею" });
    EXPECT_TRUE(log.Contains("the gallery did not take the picture"));
}

TEST_F(Sharing, TextAndAudioSharesStartTheActivityWithoutAChooser)
{
    fs::create_directories(dir / "data");
    // The clip stays empty: the share needs the file to exist and nothing here reads its sound.
    const fs::path clip = dir / "data" / "clip.wav";
    std::FILE* f = std::fopen(clip.c_str(), "w");
    std::fclose(f);
    share->OnShareSimpleText("hello");
    share->OnShareTextWithAudio("listen", clip.string());
    share->OnShareTextWithAudio("gone", (dir / "none.wav").string());
    Settle();
    ASSERT_EQ(bridge->started.size(), 3u);
    EXPECT_FALSE(bridge->started[0].chooser);
    EXPECT_EQ(bridge->started[0].type, "image/*");
    EXPECT_EQ(bridge->started[0].text, "hello");
    EXPECT_EQ(bridge->started[1].type, "audio/*");
    EXPECT_EQ(bridge->started[1].stream, clip.string());
    // A missing clip does not stop the share: the activity still starts, only without a stream.
    EXPECT_EQ(bridge->started[2].stream, "");
    for (const auto& c : bridge->Calls())
        EXPECT_EQ(c.find("createChooser"), std::string::npos);
}

TEST_F(Sharing, WithoutAndroidEachEntryPointOnlyLogs)
{
    JavaBridge::SetCurrent(nullptr);
    RectTransform& rt = Area({ 0, 0 }, { 100, 100 });
    // The rectangle source is set so that the bridge is the one thing OnSaveImage lacks.
    Share::shareRectSource = [&] { return &rt; };
    LogCapture log;
    share->OnShareTextWithImage("t", "n", &rt);
    share->OnSaveImage("p", "n");
    share->OnShareSimpleText("t");
    share->OnShareTextWithAudio("t", "p");
    Settle();
    // The whole list is compared, so an entry point that logs twice, or stays silent, fails as
    // well.
    EXPECT_EQ(log.Infos(),
        (std::vector<std::string> { "Share with image", "Save image", "Share simple text", "Share with audio" }));
    EXPECT_TRUE(log.Errors().empty());
    EXPECT_TRUE(toasts.empty());
    EXPECT_FALSE(fs::exists(dir / "data" / "n.png"));
}
