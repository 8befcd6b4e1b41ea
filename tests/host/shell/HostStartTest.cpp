// The host's start: the preference store opens beside the first scene, yet Start returns with
// the stored values readable and the store's lines in the start log, ahead of the host's own;
// a host's own services in place of the desktop's.
#include "host/desktop/DesktopServices.h"
#include "host/desktop/SqlitePrefs.h"
#include "host/shell/HostApp.h"
#include "platform/android/RecordingJavaBridge.h"
#include "platform/device/Device.h"
#include "platform/device/Permissions.h"
#include "platform/prefs/MemoryPrefs.h"
#include "platform/prefs/PrefsStore.h"
#include "platform/ui/Texture.h"
#include "support/TempFolder.h"

#include <SDL.h>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace quill;
namespace fs = std::filesystem;

namespace {

class HostStart : public ::testing::Test {
protected:
    void SetUp() override
    {
        Device::Reset();
        fs::create_directories(dir / "data");
        options.headless = true;
        options.dataDir = (dir / "data").string();
    }
    void TearDown() override
    {
        app.Stop();
        PrefsStore::Use(nullptr);
        Texture::ClearCache();
        Device::Reset();
    }
    void Write(const fs::path& file, const std::string& text)
    {
        fs::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << text;
    }
    std::vector<std::string> StartErrors()
    {
        std::unique_ptr<LogCapture> log = app.TakeStartLog();
        return log ? log->Errors() : std::vector<std::string> {};
    }

    quilltest::TempFolder folder { "quill-host-start" };
    fs::path dir = folder.Path();
    HostOptions options;
    HostApp app { DesktopServices() };
};

} // namespace

TEST_F(HostStart, StoredValuesAreThereWhenStartReturns)
{
    {
        SqlitePrefs earlier(dir / "data" / SqlitePrefs::DefaultFileName);
        ASSERT_TRUE(earlier.Set("sound_1_2", std::int32_t(1)));
    }
    ASSERT_TRUE(app.Start(options));
    EXPECT_EQ(PrefsStore::GetInt("sound_1_2"), 1);
    EXPECT_TRUE(StartErrors().empty());
    EXPECT_TRUE(PrefsStore::SetInt("sound_1_3", 1));

    // A second start in the same process closes the first store and opens the file again.
    ASSERT_TRUE(app.Start(options));
    EXPECT_EQ(PrefsStore::GetInt("sound_1_3"), 1);
}

TEST_F(HostStart, TheStoresLinesAreInTheStartLogAheadOfTheHosts)
{
    Write(dir / "data" / SqlitePrefs::DefaultFileName, "not a store");
    ASSERT_TRUE(app.Start(options));
    std::vector<std::string> errors = StartErrors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("Prefs: "), std::string::npos) << errors[0];
    EXPECT_NE(errors[0].find("is not a usable store"), std::string::npos) << errors[0];
    EXPECT_TRUE(PrefsStore::SetInt("fresh", 1)); // the new, empty store is in use
    app.Stop();
    PrefsStore::Use(nullptr); // closed before its file is spoiled again

    // A first scene that will not load: the store's line still comes first.
    Write(dir / "data" / SqlitePrefs::DefaultFileName, "not a store either");
    Write(dir / "assets" / "scenes" / "build-order.json", "{ \"scenes\": [\"broken\"] }");
    Write(dir / "assets" / "scenes" / "broken.json", "{ \"objects\": [ { \"name\": 1 } ] }");
    options.assets = (dir / "assets").string();
    EXPECT_FALSE(app.Start(options));
    errors = StartErrors();
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_NE(errors[0].find("Prefs: "), std::string::npos) << errors[0];
    EXPECT_NE(errors[1].find("Host: "), std::string::npos) << errors[1];
    EXPECT_NE(errors[1].find("broken.json:1:"), std::string::npos) << errors[1];
}

TEST_F(HostStart, StartsAtTheFirstSceneOrTheOneNamed)
{
    ASSERT_TRUE(app.Start(options));
    EXPECT_EQ(app.GetEngine().ActiveSceneIndex(), 0);
    options.startScene = "gallery";
    ASSERT_TRUE(app.Start(options));
    const auto& order = app.GetEngine().BuildOrder();
    EXPECT_EQ(order.at(app.GetEngine().ActiveSceneIndex()), "gallery");
    options.startScene = "nowhere";
    EXPECT_FALSE(app.Start(options));
    std::vector<std::string> errors = StartErrors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("no scene 'nowhere' in the build order"), std::string::npos) << errors[0];
}

// A frame whose scene is replaced at its end shows for that frame only: with the policy accepted
// before, the policy scene hands over to the screens at the end of the first frame, which is
// not drawn; the menu is the first picture. Waiting for the policy, the first frame is drawn.
TEST_F(HostStart, AFrameWhoseSceneIsReplacedAtItsEndIsNotDrawn)
{
    auto drawnAnything = [&] {
        SDL_Surface* screen = app.GetDisplay().Surface();
        const auto* bytes = static_cast<const unsigned char*>(screen->pixels);
        const std::size_t size = static_cast<std::size_t>(screen->pitch) * screen->h;
        return std::any_of(bytes, bytes + size, [](unsigned char b) { return b != 0; });
    };
    for (const bool accepted : { true, false }) {
        SCOPED_TRACE(accepted ? "accepted before" : "not accepted yet");
        fs::remove_all(dir / "data");
        fs::create_directories(dir / "data");
        if (accepted) {
            SqlitePrefs earlier(dir / "data" / SqlitePrefs::DefaultFileName);
            ASSERT_TRUE(earlier.Set("PrivacyPolicyAccepted", std::int32_t(1)));
        }
        ASSERT_TRUE(app.Start(options));
        ASSERT_NE(app.GetDisplay().Surface(), nullptr);
        app.StepFrame(1 / 60.0f);
        EXPECT_EQ(drawnAnything(), !accepted);
        app.StepFrame(1 / 60.0f);
        EXPECT_TRUE(drawnAnything());
        app.Stop();
    }
}

// Another host (the web page) brings its own store, permission service and Android runtime:
// each is made at the start and is the one in use, and nothing of the desktop's is opened.
TEST(HostServicesStart, AHostsOwnServicesAreTheOnesInUse)
{
    Device::Reset();
    quilltest::TempFolder folder { "quill-host-services" };
    HostOptions options;
    options.headless = true;
    options.dataDir = folder.Path().string();
    PrefsBackend* store = nullptr;
    PermissionService* permissions = nullptr;
    JavaBridge* android = nullptr;
    int stores = 0;
    HostServices services;
    services.prefs = [&] {
        ++stores;
        auto made = std::make_unique<MemoryPrefs>();
        store = made.get();
        return made;
    };
    services.permissions = [&] {
        auto made = std::make_unique<TestPermissions>();
        permissions = made.get();
        return made;
    };
    services.android = [&] {
        auto made = std::make_shared<RecordingJavaBridge>();
        android = made.get();
        return made;
    };
    {
        HostApp app(std::move(services));
        ASSERT_TRUE(app.Start(options));
        EXPECT_EQ(&PrefsStore::Backend(), store);
        EXPECT_EQ(&Permissions::Service(), permissions);
        EXPECT_EQ(JavaBridge::Current().get(), android);
        EXPECT_EQ(app.Permissions(), nullptr); // no desktop dialog
        EXPECT_EQ(app.ShareSheet(), nullptr); // nor its share sheet
        EXPECT_TRUE(PrefsStore::SetInt("sound_0_3", 1));
        EXPECT_EQ(store->Entries().size(), 1u);
        ASSERT_TRUE(app.Start(options)); // each start makes its own store
        EXPECT_EQ(stores, 2);
        app.Stop();
    }
    EXPECT_FALSE(fs::exists(folder.Path() / SqlitePrefs::DefaultFileName));
    PrefsStore::Use(nullptr);
    Texture::ClearCache();
    Device::Reset();
}
