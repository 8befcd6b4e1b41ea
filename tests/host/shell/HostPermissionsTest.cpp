// The desktop's permission dialog and its record in the data folder, driven as a person would:
// a request shows the dialog, Allow or Deny answers it, the answer is remembered for the next
// run, and --permission and the script command set it.
#include "host/shell/HostPermissions.h"

#include "host/script/ScriptRunner.h"
#include "host/shell/AppScriptCommands.h"
#include "host/shell/HostApp.h"
#include "host/shell/HostScriptWorld.h"
#include "localization/DLanguage.h"
#include "platform/device/Device.h"
#include "platform/device/Permissions.h"
#include "platform/log/Log.h"
#include "support/ScriptedHostTest.h"
#include "support/TempFolder.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

using namespace quill;

namespace {
// Asks a headless app for the microphone and checks the places where an answer shows: the grant,
// the answers heard from Permissions::Answered, and the record file in the data folder. One test
// may call Start and Stop several times; each pair is a run of its own on the same folder, and
// options changed in between hold for the next. A request shows its dialog on a later frame, so a
// script steps a frame before looking for it.
const std::string Mic = HostPermissions::Microphone;

class PermissionRun : public quilltest::ScriptedHostTest {
protected:
    PermissionRun()
        : ScriptedHostTest("perm.script")
    {
    }
    void SetUp() override
    {
        ScriptedHostTest::SetUp();
        options.headless = true;
        options.dataDir = dir.string();
    }
    void TearDown() override
    {
        Stop();
        Device::Reset();
        DTools::DLanguage::Reset();
    }
    void Start()
    {
        StartHost();
        if (!runner) return;
        AppScriptCommands::Add(*runner, *world);
        answers.clear();
        subscription = Permissions::Answered().Subscribe([this](const PermissionAnswer& a) {
            answers.push_back(a.permission + (a.granted ? " granted" : " denied"));
        });
    }
    void Stop()
    {
        subscription.Cancel();
        StopHost();
    }
    std::string Record() const
    {
        std::ifstream in(dir / "permissions");
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }

    quilltest::TempFolder folder { "quill-perm" };
    std::filesystem::path dir = folder.Path();
    std::vector<std::string> answers;
    Subscription subscription;
};
} // namespace

TEST_F(PermissionRun, TheDialogAsksAndTheAnswerIsRememberedForTheNextRun)
{
    Start();
    EXPECT_FALSE(Permissions::IsGranted(Mic));
    Permissions::Request(Mic);
    ScriptOutcome out = Run("frames 1\n"
                            "expect visible PermissionDialog\n"
                            "expect text PermissionDialog/Panel/Question \"Allow Quillmere to record audio?\"\n"
                            "expect text PermissionDeny/Label \"Deny\"\n"
                            "tap PermissionDeny\n"
                            "frames 1\n");
    EXPECT_EQ(out.exitCode, 0) << out.message;
    EXPECT_EQ(answers, (std::vector<std::string> { Mic + " denied" }));
    EXPECT_FALSE(Permissions::IsGranted(Mic));
    // The record holds one line for each permission: its name, a space and the answer.
    EXPECT_EQ(Record(), Mic + " denied\n");

    // Denied is asked again on the next request; Allow grants it.
    Permissions::Request(Mic);
    out = Run("frames 1\ntap PermissionAllow\nframes 2\n");
    EXPECT_EQ(out.exitCode, 0) << out.message;
    // The new answer is added to those heard, where the record and the grant keep just the latest.
    EXPECT_EQ(answers, (std::vector<std::string> { Mic + " denied", Mic + " granted" }));
    EXPECT_TRUE(Permissions::IsGranted(Mic));
    EXPECT_TRUE(world->Matches("PermissionDialog").empty());
    Stop();

    Start(); // a new run on the same data folder: granted without asking
    EXPECT_TRUE(Permissions::IsGranted(Mic));
    // A request for what is already granted shows no dialog, yet it is still answered: the list,
    // emptied by Start, gets one entry.
    Permissions::Request(Mic);
    EXPECT_EQ(Run("frames 1\n").exitCode, 0);
    EXPECT_TRUE(world->Matches("PermissionDialog").empty());
    EXPECT_EQ(answers, (std::vector<std::string> { Mic + " granted" }));
}

TEST_F(PermissionRun, TheOptionAndTheScriptCommandSetTheAnswer)
{
    // Grants before any request is made, so the check follows the start directly.
    options.permission = "grant";
    Start();
    EXPECT_TRUE(Permissions::IsGranted(Mic));
    Stop();
    options.permission = "ask"; // forgets: the next request asks again
    Start();
    EXPECT_FALSE(Permissions::IsGranted(Mic));
    Permissions::Request(Mic);
    // The command answers an open dialog as its button would.
    ScriptOutcome out = Run("frames 1\nexpect visible PermissionAllow\npermission grant\nframes 1\n");
    EXPECT_EQ(out.exitCode, 0) << out.message;
    EXPECT_EQ(answers, (std::vector<std::string> { Mic + " granted" }));
    EXPECT_TRUE(world->Matches("PermissionDialog").empty());
    // No dialog is open now. The command still takes the grant away and writes the new answer to
    // the record.
    EXPECT_EQ(Run("permission deny").exitCode, 0);
    EXPECT_FALSE(Permissions::IsGranted(Mic));
    EXPECT_EQ(Record(), Mic + " denied\n");
    EXPECT_EQ(Run("permission reset").exitCode, 0);
    EXPECT_EQ(Record(), "");
    // A word the command does not know is refused with 2.
    EXPECT_EQ(Run("permission maybe").exitCode, 2);
}

TEST_F(PermissionRun, ARussianDeviceIsAskedInRussian)
{
    // Set before Start; the question and the button both have to follow it.
    options.language = SystemLanguage::Russian;
    Start();
    Permissions::Request(Mic);
    ScriptOutcome out
        = Run("frames 1\n"
              "expect text PermissionDialog/Panel/Question \"Разрешить приложению Quillmere записывать аудио?\"\n"
              "expect text PermissionAllow/Label \"Разрешить\"\n");
    EXPECT_EQ(out.exitCode, 0) << out.message;
}

TEST_F(PermissionRun, ABrokenRecordKeepsItsGoodLinesAndSaysWhichLineIsNot)
{
    // Written before Start, which reads it. The bad line comes first, so the grant on the second
    // line shows that reading went on after it.
    std::ofstream(dir / "permissions") << "android.permission.CAMERA maybe\n" << Mic << " granted\n";
    // Set up before Start, because the complaint is logged while the record is read.
    LogCapture log;
    Start();
    EXPECT_TRUE(Permissions::IsGranted(Mic));
    // A line that cannot be read counts as no answer, so its permission is not granted.
    EXPECT_FALSE(Permissions::IsGranted("android.permission.CAMERA"));
    bool named = false;
    // Only errors are searched, so the complaint has to be logged as one.
    for (const std::string& e : log.Errors())
        named |= e.find("permissions' line 1") != std::string::npos;
    EXPECT_TRUE(named);
}

// Whatever stands at the record that is not one (a broken record of any size, a folder, a FIFO,
// a link) gives one error line and is kept aside, its good lines kept; the next answer is saved
// in a new record, never through a link.
TEST_F(PermissionRun, WhatIsNotARecordIsOneLineAndKeptAside)
{
    namespace fs = std::filesystem;
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> make;
        const char* said;
        bool micKept;
    } cases[] = {
        { "60 KB of broken lines",
            [](const fs::path& f) {
                std::ofstream out(f);
                out << Mic << " granted\n";
                for (int i = 0; i < 30000; ++i)
                    out << "x\n";
            },
            "line 2 and 29999 more: expected a permission and granted or denied", true },
        { "a folder", [](const fs::path& f) { fs::create_directories(f / "inside"); }, "it is a directory", false },
        { "a FIFO", [](const fs::path& f) { ASSERT_EQ(::mkfifo(f.c_str(), 0600), 0); },
            "it is a FIFO, not a regular file", false },
        { "a link", [this](const fs::path& f) { fs::create_symlink(dir / "victim", f); },
            "it is a symbolic link, not a file", false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& entry : fs::directory_iterator(dir))
            fs::remove_all(entry.path());
        std::ofstream(dir / "victim") << Mic << " granted\n";
        c.make(dir / "permissions");
        // The partial name taken by a link as well: never written through.
        fs::create_symlink(dir / "victim", dir / "permissions.partial");
        LogCapture log;
        Start();
        EXPECT_EQ(log.Errors().size(), 1u);
        EXPECT_EQ(log.Count(c.said), 1);
        EXPECT_EQ(log.Count("kept aside as '" + (dir / "permissions.corrupt-1").string() + "'"), 1);
        EXPECT_TRUE(fs::exists(fs::symlink_status(dir / "permissions.corrupt-1")));
        EXPECT_EQ(Permissions::IsGranted(Mic), c.micKept);
        ASSERT_EQ(Run("permission deny\n").exitCode, 0);
        Stop();
        EXPECT_EQ(Record(), Mic + " denied\n");
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(dir / "permissions")));
        std::ifstream victim(dir / "victim");
        std::string kept;
        std::getline(victim, kept);
        EXPECT_EQ(kept, Mic + " granted");
    }
}
