// The vibrator and shared-preferences bridges over the recording Java bridge: the calls made,
// the handles kept, and the failures that pass through.
#include "foundation/VSharedPreferences.h"
#include "foundation/Vibration.h"
#include "platform/android/RecordingJavaBridge.h"
#include "platform/scene/Engine.h"

#include <gtest/gtest.h>

using namespace quill;

namespace {
// Each test gets its own recording bridge, so call lists and handle numbers start afresh. TearDown
// clears the current bridge even when a test has installed a different one.
class DeviceBridges : public ::testing::Test {
protected:
    void SetUp() override { JavaBridge::SetCurrent(bridge); }
    void TearDown() override { JavaBridge::SetCurrent(nullptr); }
    std::shared_ptr<RecordingJavaBridge> bridge = std::make_shared<RecordingJavaBridge>();
};
} // namespace

TEST_F(DeviceBridges, VibrationFetchesItsHandlesOnceAndPassesArgumentsOn)
{
    Vibration::Vibrate();
    Vibration::Vibrate(std::int64_t(400));
    Vibration::Vibrate({ 0, 100, 50, 200 }, -1);
    Vibration::Cancel();
    // The class, the activity and the vibrator are looked up before the first vibrate and not
    // again: the later calls all go to handle #3.
    const std::vector<std::string> expected {
        "class org.quillmere.player.QuillPlayer",
        "get org.quillmere.player.QuillPlayer#1.currentActivity",
        "android.app.Activity#2.getSystemService(\"vibrator\")",
        "android.os.Vibrator#3.vibrate()",
        "android.os.Vibrator#3.vibrate(400L)",
        "android.os.Vibrator#3.vibrate(long[]{0, 100, 50, 200}, -1)",
        "android.os.Vibrator#3.cancel()",
    };
    EXPECT_EQ(bridge->Calls(), expected);
    // A call without arguments is recorded as an empty list and a plain duration as a list of one.
    // The repeat index -1 shows up in the call text alone.
    EXPECT_EQ(bridge->vibrations, (std::vector<std::vector<std::int64_t>> { {}, { 400 }, { 0, 100, 50, 200 } }));
    EXPECT_EQ(bridge->cancels, 1);
    EXPECT_TRUE(Vibration::HasVibrator());
    EXPECT_TRUE(Vibration::isAndroid());
}

TEST_F(DeviceBridges, VibrationFailsWithoutAndroidOrWhenACallFails)
{
    JavaBridge::SetCurrent(nullptr);
    EXPECT_THROW(Vibration::Vibrate(), JavaError);
    auto failing = std::make_shared<RecordingJavaBridge>();
    failing->FailOn("getSystemService");
    JavaBridge::SetCurrent(failing);
    // This passes only if the handles are fetched again for a newly set bridge. A vibrator kept
    // from an earlier bridge would skip getSystemService, and nothing would throw.
    EXPECT_THROW(Vibration::Vibrate(std::int64_t(10)), JavaError);
    EXPECT_TRUE(failing->vibrations.empty());
}

TEST_F(DeviceBridges, SharedPreferencesReadThroughTheAppsClassAfterInit)
{
    Engine engine;
    auto& prefs = engine.CreateObject("Game").AddComponent<VSharedPreferences>();
    EXPECT_THROW(prefs.getPreferences("player"), JavaError); // before init
    bridge->sharedPreferences["player"] = "old";
    prefs.init();
    EXPECT_EQ(prefs.getPreferences("player"), "old");
    EXPECT_EQ(prefs.getPreferences("absent"), "");
    EXPECT_EQ(bridge->Calls().back(), "static com.qorvel.mylibrary.Clazz#3.getVar(android.app.Activity#2, \"absent\")");
    // The failure is set after init and two good reads, so what throws below is the read itself
    // and not the preparation.
    bridge->FailOn("getVar");
    EXPECT_THROW(prefs.getPreferences("player"), JavaError);
}
