/*
 * Runs the four on/off settings against an in-memory run of the integer store and checks both what
 * the settings report and what they leave stored. The settings and the store are static, so state
 * would leak from one test to the next without the reset around each. A test puts raw integers in
 * the store first and only then calls an accessor, because the first accessor call loads all four
 * settings. After that call the store serves as the record of what the settings wrote.
 */
#include "app/Preferences.h"

#include "platform/prefs/PrefsStore.h"

#include <gtest/gtest.h>
#include <map>
#include <optional>

using quill::PrefsStore;

namespace {

struct PreferencesTest : ::testing::Test {
    void SetUp() override
    {
        // Switching to the null store drops every key set earlier, so each test begins with no
        // stored values.
        PrefsStore::Use(nullptr);
        Preferences::Reset();
    }
    void TearDown() override { Preferences::Reset(); }
};

TEST_F(PreferencesTest, FirstUseLoadsEveryValueWritesItBackAndTheLightWinsOverTheCamera)
{
    struct Case {
        const char* name;
        std::map<std::string, int> stored;
        bool sound, vibration, camera, light;
        // The stored values are plain 0 or 1 after loading, even when the input was not: 5 comes
        // back as 1 and -3 as 0.
        int storedSound, storedVibration, storedCamera, storedLight;
    };
    const Case cases[] = {
        { "empty store", {}, true, true, false, true, 1, 1, 0, 1 },
        { "above 0 reads true", { { "SoundEnabled", 5 }, { "VibrationEnabled", 0 } }, true, false, false, true, 1, 0, 0,
            1 },
        { "negative reads false", { { "SoundEnabled", -3 } }, false, true, false, true, 0, 1, 0, 1 },
        { "camera and light both on", { { "CameraEnabled", 1 }, { "LightEnabled", 1 } }, true, true, false, true, 1, 1,
            0, 1 },
        { "camera on, light off", { { "CameraEnabled", 1 }, { "LightEnabled", 0 } }, true, true, true, false, 1, 1, 1,
            0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both halves are needed for each case: a new store alone would leave the settings loaded
        // from the case before, and a reset alone would leave that case's written keys.
        PrefsStore::Use(nullptr);
        Preferences::Reset();
        for (auto& [key, value] : c.stored)
            PrefsStore::SetInt(key, value);
        // Filling the store must not trigger the load. The accessor on the next line does, which
        // is why IsSetUp changes between the two checks.
        EXPECT_FALSE(Preferences::IsSetUp());
        EXPECT_EQ(Preferences::soundEnabled().Value(), c.sound);
        EXPECT_TRUE(Preferences::IsSetUp());
        EXPECT_EQ(Preferences::vibrationEnabled().Value(), c.vibration);
        EXPECT_EQ(Preferences::cameraEnabled().Value(), c.camera);
        EXPECT_EQ(Preferences::lightEnabled().Value(), c.light);
        // The default -9 can't be confused with a written 0 or 1, so a key that was never written
        // fails the check.
        EXPECT_EQ(PrefsStore::GetInt("SoundEnabled", -9), c.storedSound);
        EXPECT_EQ(PrefsStore::GetInt("VibrationEnabled", -9), c.storedVibration);
        EXPECT_EQ(PrefsStore::GetInt("CameraEnabled", -9), c.storedCamera);
        EXPECT_EQ(PrefsStore::GetInt("LightEnabled", -9), c.storedLight);
    }
}

TEST_F(PreferencesTest, NothingIsReadOrWrittenBeforeTheFirstUse)
{
    PrefsStore::SetInt("SoundEnabled", 0);
    EXPECT_FALSE(Preferences::IsSetUp());
    EXPECT_FALSE(PrefsStore::HasKey("LightEnabled"));
    EXPECT_TRUE(Preferences::lightEnabled().Value()); // any of the four sets up all four
    EXPECT_TRUE(PrefsStore::HasKey("LightEnabled"));
    // The stored 0 shows through although the light was the setting used first, so that first use
    // read the sound key too.
    EXPECT_FALSE(Preferences::soundEnabled().Value());
}

TEST_F(PreferencesTest, CameraAndLightTurnEachOtherOffAndEveryChangeIsStored)
{
    auto& camera = Preferences::cameraEnabled();
    auto& light = Preferences::lightEnabled();
    // The light starts on, as the store is empty, so turning the camera on causes one real change.
    // A count of 2 or more would mean the two settings kept switching each other.
    int lightChanges = 0;
    quill::SubscriptionBag bag;
    light.SubscribeChanges([&](const bool&) { ++lightChanges; }).AddTo(bag);

    camera = true;
    EXPECT_FALSE(light.Value());
    EXPECT_EQ(PrefsStore::GetInt("LightEnabled", -1), 0);
    EXPECT_EQ(PrefsStore::GetInt("CameraEnabled", -1), 1);
    EXPECT_EQ(lightChanges, 1); // settles at once, no bounce

    light = true;
    EXPECT_FALSE(camera.Value());
    EXPECT_EQ(PrefsStore::GetInt("CameraEnabled", -1), 0);
    EXPECT_EQ(PrefsStore::GetInt("LightEnabled", -1), 1);

    auto& sound = Preferences::soundEnabled();
    sound = !sound.Value();
    EXPECT_EQ(PrefsStore::GetInt("SoundEnabled", -1), 0);
    sound = !sound.Value();
    EXPECT_EQ(PrefsStore::GetInt("SoundEnabled", -1), 1);
}

} // namespace
