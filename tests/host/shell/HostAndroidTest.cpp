// The desktop's Android side in the host: a share opens the host's sheet with the message and
// the picture, saving to the gallery writes into the pictures folder without overwriting, the
// vibrator logs, shared preferences are read from the data folder, and --no-android only logs.
#include "foundation/Share.h"
#include "foundation/VSharedPreferences.h"
#include "foundation/VToast.h"
#include "foundation/Vibration.h"
#include "host/desktop/DesktopServices.h"
#include "host/script/SceneQuery.h"
#include "host/shell/DesktopJavaRuntime.h"
#include "host/shell/HostApp.h"
#include "host/shell/HostShareSheet.h"
#include "localization/DLanguage.h"
#include "platform/capture/PngCodec.h"
#include "platform/capture/PngWorker.h"
#include "platform/device/Device.h"
#include "platform/log/Log.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"
#include "platform/ui/RectTransform.h"
#include "support/TempFolder.h"

#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace quill;
namespace fs = std::filesystem;

namespace {

// Drives a headless host through its Android-side features and checks what reaches the scene, the
// log and the disk. SetUp fills one set of options that point into a temporary folder, and a test
// changes them before it starts an app. Tests of sharing begin with StartWithShare, which also
// supplies the panel to capture, and then step frames with RunUntil, because the sheet, its
// picture and the saved file come some frames after the call. Device, the language and the
// pictures variable belong to the whole process, so they are set before each test and put back
// after it.
class HostAndroid : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Reset here as well as in TearDown, so a test does not depend on what ran before it in
        // the same process.
        Device::Reset();
        DTools::DLanguage::Reset();
        ::setenv("XDG_PICTURES_DIR", (dir / "Pictures").c_str(), 1);
        options.headless = true;
        options.seed = 1;
        options.dataDir = (dir / "data").string();
        options.startScene = "gallery";
    }
    void TearDown() override
    {
        // The app stops first, while the pictures folder and the device state it ran with still
        // hold. This also runs after tests that never started this app, such as the one on file
        // names, so Stop has to accept that.
        app.Stop();
        ::unsetenv("XDG_PICTURES_DIR");
        Device::Reset();
        DTools::DLanguage::Reset();
    }
    // A share source: the gallery's panel, with the Share component on a root object.
    Share& StartWithShare()
    {
        // EXPECT and not ASSERT: a fatal assertion returns without a value, which a function
        // returning a reference cannot do.
        EXPECT_TRUE(app.Start(options));
        // The gallery needs frames to load before its panel can be looked up; the result of Find
        // below is dereferenced at once.
        for (int i = 0; i < 3; ++i)
            app.StepFrame(1 / 60.0f);
        SceneObject& holder = app.GetEngine().CreateObject("Screens");
        panel = RectTransform::Of(*app.GetEngine().Find("Canvas/Panel"));
        // The source reads panel when a capture asks for it, not now. OnSaveImage is given no
        // panel, so this is how it learns what to capture.
        Share::shareRectSource = [this] { return panel; };
        return holder.AddComponent<Share>();
    }
    // Steps frames until done() holds, at most 200 of them, about 3.3 seconds of app time. The
    // condition is tested before each frame, so one that already holds runs none. Running out of
    // frames is not reported here: the caller has to check the result itself.
    template <class F> void RunUntil(F done)
    {
        for (int i = 0; i < 200 && !done(); ++i) {
            // Waiting for the worker before each frame lets that frame pick up finished work, so
            // the number of frames needed does not hang on the machine's speed.
            PngWorker::Shared().WaitIdle();
            app.StepFrame(1 / 60.0f);
        }
    }
    // Inactive objects are found too, so a test can tell a hidden picture from one that is gone,
    // which gives null.
    static SceneObject* Find(HostApp& a, const char* name) { return a.GetEngine().FindIncludingInactive(name); }

    // The order of these members matters: dir reads folder when it is initialised, and app,
    // declared after both, is destroyed before the folder is.
    quilltest::TempFolder folder { "quill-android" };
    fs::path dir = folder.Path();
    HostOptions options;
    HostApp app { DesktopServices() };
    RectTransform* panel = nullptr;
};

} // namespace

// The sheet is the system's: its title and captions follow the device language (English where
// the font has no letters for it), whatever title the app asked for, each caption on one line.
TEST_F(HostAndroid, TheSheetSpeaksTheDeviceLanguageOnOneLineACaption)
{
    struct Case {
        SystemLanguage language;
        const char *title, *copy, *close;
    };
    // The Japanese row comes straight after the Portuguese one, so captions left over from the
    // language before would fail it.
    const Case cases[] = { { SystemLanguage::English, "Share", "Copy text", "Close" },
        { SystemLanguage::Russian, "Поделиться", "Копировать", "Закрыть" },
        { SystemLanguage::German, "Teilen", "Kopieren", "Schließen" },
        { SystemLanguage::Portuguese, "Compartilhar", "Copiar", "Fechar" },
        { SystemLanguage::Japanese, "Share", "Copy text", "Close" } };
    Share& share = StartWithShare();
    for (const Case& c : cases) {
        // The language changes while the same app keeps running, so the sheet has to choose its
        // captions at each opening and not once at the start.
        DTools::DLanguage::Set(c.language);
        share.OnShareTextWithImage("My voice is a goat!", "shot_1", panel);
        HostShareSheet* sheet = app.ShareSheet();
        ASSERT_NE(sheet, nullptr);
        RunUntil([&] { return sheet->IsOpen(); });
        // Searching the children finds the text both on the title and on a button, whose caption
        // may sit on an object below it.
        auto text = [&](const char* name) { return Find(app, name)->GetComponentInChildren<Label>()->Text(); };
        EXPECT_EQ(text("ShareSheetTitle"), c.title);
        EXPECT_EQ(text("ShareSheetCopy"), c.copy);
        EXPECT_EQ(text("ShareSheetClose"), c.close);
        // The three buttons stand clear of the sheet's rounded sides and of each other.
        auto box = [&](const char* name) {
            // Corners 0 and 2 are diagonally opposite, so their x values are the left and right
            // edges.
            const auto corners = Find(app, name)->GetComponent<RectTransform>()->WorldCorners();
            return std::pair { corners[0].x, corners[2].x };
        };
        const auto [sheetLeft, sheetRight] = box("ShareSheetPanel");
        const auto [copyLeft, copyRight] = box("ShareSheetCopy");
        const auto [openLeft, openRight] = box("ShareSheetOpen");
        const auto [closeLeft, closeRight] = box("ShareSheetClose");
        // With a sheet whose left edge is at 100, the copy button may begin at 140 or further
        // right. The gaps below also fix the order: copy, open, close.
        EXPECT_GE(copyLeft - sheetLeft, 40);
        EXPECT_GE(sheetRight - closeRight, 40);
        EXPECT_GE(openLeft - copyRight, 10);
        EXPECT_GE(closeLeft - openRight, 10);
        app.StepFrame(1 / 60.0f);
        // The search covers the whole scene, so only problems that name the share sheet count; a
        // label of the gallery behind it does not fail this test.
        for (const std::string& problem : SceneQuery::LabelFitProblems(app.GetEngine(), 12))
            EXPECT_EQ(problem.find("ShareSheet"), std::string::npos) << problem;
        // The frame after Close lets the old sheet's objects go. Without it the next round could
        // find the old sheet by name and read the captions of the language before.
        sheet->Close();
        app.StepFrame(1 / 60.0f);
    }
}

// Follows one share from end to end: the panel is captured into the data folder under the given
// name, the sheet opens on that file, and then each of its buttons is pressed.
TEST_F(HostAndroid, AShareOpensTheSheetWithTheMessageAndThePicture)
{
    Share& share = StartWithShare();
    share.OnShareTextWithImage("My voice is a goat!", "shot_1", panel);
    HostShareSheet* sheet = app.ShareSheet();
    ASSERT_NE(sheet, nullptr);
    RunUntil([&] { return sheet->IsOpen(); });
    ASSERT_TRUE(sheet->IsOpen());
    // The picture's place is laid out from its header; its pixels decode on a worker, and come
    // in the first frame after they are done.
    EXPECT_TRUE(Find(app, "ShareSheetImage")->ActiveInHierarchy());
    RunUntil([&] { return !sheet->PicturePending(); });
    EXPECT_EQ(sheet->Request().stream, (dir / "data" / "shot_1.png").string());
    EXPECT_EQ(Find(app, "ShareSheetText")->GetComponent<Label>()->Text(), "My voice is a goat!");
    Image* thumb = Find(app, "ShareSheetImage")->GetComponent<Image>();
    ASSERT_TRUE(thumb->SharedSprite());
    EXPECT_EQ(thumb->SharedSprite()->TextureRect().width, 960); // the panel, captured whole
    EXPECT_EQ(thumb->SharedSprite()->TextureRect().height, 440);
    EXPECT_TRUE(Find(app, "ShareSheetOpen")->GetComponent<Button>()->IsInteractable());

    std::vector<std::string> opened;
    // Recording the address lets the press of Open be checked without starting a program on the
    // desktop.
    Device::SetUrlOpener([&](const std::string& url) {
        opened.push_back(url);
        return true;
    });
    // This raises the click itself and sends no tap through the input, which is why IsInteractable
    // is checked separately above.
    Find(app, "ShareSheetOpen")->GetComponent<Button>()->onClick.OnNext();
    EXPECT_EQ(opened, std::vector<std::string> { "file://" + (dir / "data" / "shot_1.png").string() });
    Find(app, "ShareSheetCopy")->GetComponent<Button>()->onClick.OnNext();
    EXPECT_EQ(sheet->Copied(), "My voice is a goat!");
    Find(app, "ShareSheetClose")->GetComponent<Button>()->onClick.OnNext();
    app.StepFrame(1 / 60.0f);
    EXPECT_FALSE(sheet->IsOpen());
    EXPECT_EQ(Find(app, "ShareSheet"), nullptr);
}

// The header alone is enough to lay out a place for the picture, so the sheet first shows one and
// has to take it away once the decoding fails.
TEST_F(HostAndroid, APictureWhosePixelsFailLeavesTheSheetWithoutIt)
{
    StartWithShare();
    // A whole PNG header of a 64 x 64 picture, then no image data that decodes.
    const unsigned char header[] = { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R', 0, 0,
        0, 64, 0, 0, 0, 64, 8, 6, 0, 0, 0, 0xaa, 0x69, 0x71, 0xde };
    const fs::path file = dir / "broken.png";
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the sheet reads it.
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(header), sizeof header) << "garbage";
    LogCapture log;
    HostShareSheet* sheet = app.ShareSheet();
    // The sheet is shown directly, without a capture, because a capture would write a picture that
    // decodes.
    sheet->Show({ false, "", "", "", "look", file.string() });
    EXPECT_TRUE(Find(app, "ShareSheetImage")->ActiveInHierarchy());
    RunUntil([&] { return !sheet->PicturePending(); });
    // Exactly one line: the failure is logged when it is found and not again in the frames that
    // follow.
    EXPECT_EQ(log.Count("Share sheet: '" + file.string() + "' is not a readable picture"), 1);
    EXPECT_FALSE(Find(app, "ShareSheetImage")->ActiveInHierarchy());
    // The mat goes with the picture, and Open is disabled because there is no picture left for it
    // to open.
    EXPECT_FALSE(Find(app, "ShareSheetMat")->ActiveInHierarchy());
    EXPECT_FALSE(Find(app, "ShareSheetOpen")->GetComponent<Button>()->IsInteractable());
}

// RunUntil stops right after the frame that opens the sheet, before a later frame could bring the
// pixels in, so Close comes while the picture is still on its way.
TEST_F(HostAndroid, ASheetClosedWhileItsPictureDecodesDropsThePicture)
{
    Share& share = StartWithShare();
    share.OnShareTextWithImage("My voice is a goat!", "shot_2", panel);
    HostShareSheet* sheet = app.ShareSheet();
    RunUntil([&] { return sheet->IsOpen(); });
    sheet->Close();
    EXPECT_FALSE(sheet->PicturePending());
    sheet->WaitForPicture(); // nothing to wait for
    // This is the frame in which a late result would arrive; it must not bring the sheet's objects
    // back.
    app.StepFrame(1 / 60.0f);
    EXPECT_EQ(Find(app, "ShareSheet"), nullptr);
}

TEST_F(HostAndroid, SavingWritesIntoThePicturesFolderAndNeverOverwrites)
{
    Share& share = StartWithShare();
    std::vector<std::string> toasts;
    // The event is static and outlives the test, so the subscription is tied to this bag. The bag
    // is declared after toasts and is therefore destroyed before the list the handler writes to.
    SubscriptionBag bag;
    VToast::showEvent.Subscribe([&](const std::string& t) { toasts.push_back(t); }).AddTo(bag);
    fs::create_directories(dir / "Pictures" / "Quillmere");
    std::ofstream(dir / "Pictures" / "Quillmere" / "quill.png") << "someone else's picture";
    share.OnSaveImage("Quillmere", "quill");
    // The toast marks the end of a save. Waiting for it before the second save gives the second
    // one a finished file to step around, so the names come out in order.
    RunUntil([&] { return toasts.size() == 1; });
    share.OnSaveImage("Quillmere", "quill");
    RunUntil([&] { return toasts.size() == 2; });
    EXPECT_EQ(toasts, (std::vector<std::string> { "Saved", "Saved" }));
    std::ifstream first(dir / "Pictures" / "Quillmere" / "quill.png");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(first), {}), "someone else's picture");
    // The numbering starts at 2, since the plain name counts as the first: quill.png was there,
    // the first save became quill (2).png and the second quill (3).png. Decoding them shows that
    // they were written whole.
    for (const char* name : { "quill (2).png", "quill (3).png" }) {
        PngDecodeResult png = PngCodec::DecodeFile(dir / "Pictures" / "Quillmere" / name);
        ASSERT_TRUE(png.ok) << name << ": " << png.error;
        EXPECT_EQ(png.image.Width(), 960);
        EXPECT_EQ(png.image.Height(), 440);
    }
    int files = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir / "Pictures" / "Quillmere"))
        ++files;
    EXPECT_EQ(files, 3); // no partial file left beside them
}

TEST_F(HostAndroid, FileNamesFromTitlesStayInsideTheFolder)
{
    fs::create_directories(dir / "p");
    // 119 ASCII bytes then a two-byte letter: the letter would end at byte 121, so it is left out
    // whole; a three-byte one after 118 bytes ends at 121 too.
    const std::string a119(119, 'a'), a118(118, 'a'), a117(117, 'a');
    // The limit is 120 bytes before the extension, and a letter is kept or dropped whole: 117 + 3
    // = 120 keeps it, 117 + 4 = 121 drops it. Leading dots go, and slashes and line breaks become
    // underscores, so "../../etc/passwd" loses its first two dots and then has its slashes
    // replaced. An extension already there is not doubled, whatever its case, and a title with
    // nothing left takes the app's name.
    struct Case {
        std::string title;
        std::string file;
    } cases[] = {
        { a119 + "\xD0\xB6zz", a119 + ".png" },
        { a118 + "\xD0\xB6zz", a118 + "\xD0\xB6.png" },
        { a118 + "\xE2\x82\xAC", a118 + ".png" },
        { a117 + "\xE2\x82\xAC", a117 + "\xE2\x82\xAC.png" },
        { a117 + "\xF0\x9F\x98\x80", a117 + ".png" },
        { "plain", "plain.png" },
        { "../../etc/passwd", "_.._etc_passwd.png" },
        { ".hidden", "hidden.png" },
        { "", "Quillmere.png" },
        { "line\nbreak", "line_break.png" },
        { "img_2024-03-05 17_04_09.png", "img_2024-03-05 17_04_09.png" },
        { "shot.PNG", "shot.png" },
        { ".png", "Quillmere.png" },
    };
    // Nothing is written into the folder, so no name is taken and none of the results carries a
    // number.
    for (const Case& c : cases)
        EXPECT_EQ(DesktopJavaRuntime::FreeName(dir / "p", c.title), dir / "p" / c.file) << c.title;
}

TEST_F(HostAndroid, TheVibratorLogsAndSharedPreferencesComeFromTheDataFolder)
{
    ASSERT_TRUE(app.Start(options));
    LogCapture log;
    // The cast picks the overload for a single duration.
    Vibration::Vibrate(std::int64_t(250));
    // The pattern alternates pauses and buzzes, beginning with a pause. Only the buzzes are
    // counted, 100 + 200 = 300, not the 0 and 50 between them. A repeat index of 0 or more makes
    // it repeat.
    Vibration::Vibrate({ 0, 100, 50, 200 }, 0);
    EXPECT_TRUE(log.Contains("Vibration: 250 ms"));
    EXPECT_TRUE(log.Contains("Vibration: 300 ms (repeating)"));

    fs::create_directories(dir / "data" / "shared_prefs");
    std::ofstream(dir / "data" / "shared_prefs" / "quillmere.xml")
        << "<?xml version='1.0' encoding='utf-8'?>\n<map>\n  <string name=\"player\">old</string>\n"
           "  <int name=\"runs\" value=\"3\" />\n</map>\n";
    auto& prefs = app.GetEngine().CreateObject("Prefs").AddComponent<VSharedPreferences>();
    prefs.init();
    EXPECT_EQ(prefs.getPreferences("player"), "old");
    // An integer entry comes back as text, and a key that is not in the file gives an empty
    // string.
    EXPECT_EQ(prefs.getPreferences("runs"), "3");
    EXPECT_EQ(prefs.getPreferences("none"), "");
    // The file is replaced under the same component without another init, so the empty answer
    // shows that each query reads the file again.
    std::ofstream(dir / "data" / "shared_prefs" / "quillmere.xml") << "<map><string name=";
    EXPECT_EQ(prefs.getPreferences("player"), "");
    EXPECT_TRUE(log.Contains("quillmere.xml: at byte"));

    // Not a file the app reads through: a link or a FIFO in its place is refused at once.
    const fs::path xml = dir / "data" / "shared_prefs" / "quillmere.xml";
    fs::remove(xml);
    // The target is well formed and holds the key, so an empty answer can only mean that the link
    // itself was refused.
    std::ofstream(dir / "elsewhere.xml") << "<map><string name=\"player\">linked</string></map>";
    fs::create_symlink(dir / "elsewhere.xml", xml);
    EXPECT_EQ(prefs.getPreferences("player"), "");
    EXPECT_TRUE(log.Contains("quillmere.xml: not a shared-preferences file (it is a symbolic link, not a file)"));
    fs::remove(xml);
    // Opening a FIFO for reading normally blocks until a writer appears, and none does here, so a
    // reader that opened it that way would hang the test. The link is removed first because mkfifo
    // fails on a path that exists.
    ASSERT_EQ(::mkfifo(xml.c_str(), 0600), 0);
    EXPECT_EQ(prefs.getPreferences("player"), "");
    EXPECT_TRUE(log.Contains("quillmere.xml: not a shared-preferences file (it is a FIFO, not a regular file)"));
}

TEST_F(HostAndroid, WithoutAndroidTheBridgesOnlyLog)
{
    // Set before StartWithShare, because the options are handed over when the app starts.
    options.noAndroid = true;
    Share& share = StartWithShare();
    EXPECT_EQ(app.ShareSheet(), nullptr);
    EXPECT_FALSE(JavaBridge::Available());
    LogCapture log;
    share.OnShareTextWithImage("t", "n", panel);
    share.OnSaveImage("Quillmere", "n");
    // There is no result to wait for, so a few frames give a capture time to show itself before
    // the files are found absent.
    for (int i = 0; i < 5; ++i)
        app.StepFrame(1 / 60.0f);
    EXPECT_TRUE(log.Contains("Share with image"));
    EXPECT_TRUE(log.Contains("Save image"));
    EXPECT_FALSE(fs::exists(dir / "data" / "n.png"));
    EXPECT_FALSE(fs::exists(dir / "Pictures"));
    // Vibration differs from the share calls: without Java it throws.
    EXPECT_THROW(Vibration::Vibrate(), JavaError);
}

TEST_F(HostAndroid, AFreshStartShowsThePolicyPopupAndTheNextStartGoesStraightOn)
{
    options.startScene.clear(); // the app's own start: the policy popup first
    // Each call writes a script and plays it in a host of its own, so it counts as a new start of
    // the app. The data folder is shared between the calls and carries the acceptance from one to
    // the next.
    auto run = [&](const std::string& name, const std::string& text) {
        std::ofstream(dir / name) << text;
        options.script = (dir / name).string();
        HostApp a { DesktopServices() };
        return a.Run(options);
    };
    EXPECT_EQ(
        run("first.script",
            "wait 0.6\nexpect scene 0\nexpect visible PolicyWindowPortrait\nexpect no-pref PrivacyPolicyAccepted\n"
            "tap PolicyOk\nframes 2\nexpect pref PrivacyPolicyAccepted 1\nexpect scene 1\n"),
        0);
    // Nothing is tapped here: scene 1 is reached only because the first run stored the acceptance.
    EXPECT_EQ(run("second.script", "frames 2\nexpect scene 1\n"), 0);
    // Without the stored acceptance the popup is back, and leaving with the back key must not
    // record one.
    fs::remove_all(dir / "data");
    EXPECT_EQ(run("quit.script", "wait 0.6\nback\nexpect quit\nexpect no-pref PrivacyPolicyAccepted\n"), 0);
}

TEST_F(HostAndroid, ALanguageChangeShowsAfterAReload)
{
    options.startScene.clear();
    // Both fields are set because the command line, which this test skips, fills both from --lang.
    options.lang = "en";
    options.language = SystemLanguage::English;
    // The literals join into one script. The header is checked in English first, so the Russian
    // text after the reload must come from the change.
    std::ofstream(dir / "lang.script") << "wait 0.6\nexpect text PolicyHeader \"Privacy policy\"\nlang ru\nreload\n"
                                          "frames 2\nexpect text PolicyHeader \"Политика конфиденциальности\"\n"
                                          "expect text PolicyOkText \"Принять\"\n";
    options.script = (dir / "lang.script").string();
    EXPECT_EQ(app.Run(options), 0);
}
