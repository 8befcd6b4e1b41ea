// The sound and vibration buttons' pictures: the stored state before the settings are used,
// without writing anything, then every flip, each setting on its own.
#include "app/SettingIcon.h"

#include "app/Preferences.h"
#include "platform/log/Log.h"
#include "platform/prefs/PrefsStore.h"
#include "platform/scene/Engine.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/UiSystem.h"

#include <gtest/gtest.h>

using namespace quill;

namespace {

// Builds icons one at a time in a small engine. Neither SetUp nor Make touches a setting's
// accessor, so a test can see what an icon does before the settings have been loaded.
class SettingIconTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        PrefsStore::Use(nullptr);
        Preferences::Reset();
        UiSystem::Install(engine);
    }
    void TearDown() override { Preferences::Reset(); }

    SettingIcon& Make(const std::string& setting)
    {
        SceneObject& o = engine.CreateObject(setting + "Icon");
        o.AddComponent<RectTransform>();
        o.AddComponent<Image>();
        // Switched off before SettingIcon is added, so that the name and both sprites are in place
        // when the component first comes on. The caller must activate the object.
        o.SetActive(false);
        auto& icon = o.AddComponent<SettingIcon>();
        icon.setting = setting;
        icon.onSprite = on;
        icon.offSprite = off;
        return icon;
    }
    // Returns the sprite's address, and the tests compare it with on and off by identity.
    static const Sprite* Shown(const SettingIcon& icon) { return icon.GetComponent<Image>()->GetSprite(); }
    void Frame() { engine.Frame(1.0f / 60.0f); }

    Engine engine;
    std::shared_ptr<const Sprite> on = Sprite::Create(nullptr, {}, {}, "on");
    std::shared_ptr<const Sprite> off = Sprite::Create(nullptr, {}, {}, "off");
};

TEST_F(SettingIconTest, ShowsTheStoredStateBeforeTheFirstPressAndWritesNothing)
{
    struct Case {
        const char* setting;
        const char* key;
        int stored; // -1: absent
        bool shownOn;
    } cases[] = {
        { "sound", Preferences::SOUND_KEY, -1, true },
        { "sound", Preferences::SOUND_KEY, 0, false },
        { "sound", Preferences::SOUND_KEY, 5, true },
        { "vibration", Preferences::VIBRATION_KEY, -1, true },
        { "vibration", Preferences::VIBRATION_KEY, 0, false },
    };
    for (const Case& c : cases) {
        // Clears the key left by the case before. The settings need no reset here, because each
        // pass also checks that they were never set up.
        PrefsStore::Use(nullptr);
        if (c.stored >= 0) PrefsStore::SetInt(c.key, c.stored);
        SettingIcon& icon = Make(c.setting);
        icon.Object().SetActive(true);
        Frame();
        EXPECT_EQ(Shown(icon), c.shownOn ? on.get() : off.get()) << c.setting << " stored " << c.stored;
        // Reading the state through an accessor would write the missing key, so this and the
        // IsSetUp check below show that the icon looked at the store itself.
        EXPECT_EQ(PrefsStore::HasKey(c.key), c.stored >= 0) << c.setting << ": showing the menu wrote the key";
        if (c.stored >= 0) {
            EXPECT_EQ(PrefsStore::GetInt(c.key), c.stored);
        }
        EXPECT_FALSE(Preferences::IsSetUp());
        engine.Destroy(&icon.Object());
        // Runs a frame after the destroy, so the old icon is dealt with before the next case makes
        // one, often under the same name.
        Frame();
    }
}

TEST_F(SettingIconTest, FollowsEveryFlipOfItsOwnSettingOnly)
{
    SettingIcon& sound = Make("sound");
    SettingIcon& vibration = Make("vibration");
    sound.Object().SetActive(true);
    vibration.Object().SetActive(true);
    Frame();

    // The first press sets the settings up and flips sound off: the picture follows next frame.
    Preferences::soundEnabled() = false;
    // A frame is needed only this once, when the settings come into being after the icon was
    // shown. The later flips are expected in the picture at once, with no frame between.
    Frame();
    EXPECT_EQ(Shown(sound), off.get());
    // Setting up the settings also loads vibration, which must leave its picture as it was.
    EXPECT_EQ(Shown(vibration), on.get());
    Preferences::soundEnabled() = true;
    EXPECT_EQ(Shown(sound), on.get());
    Preferences::vibrationEnabled() = false;
    EXPECT_EQ(Shown(vibration), off.get());
    EXPECT_EQ(Shown(sound), on.get());

    // Switched off and on again (the menu shown again), it draws the current state at once.
    sound.Object().SetActive(false);
    // Flipped while the icon is off, so the right picture below can only come from a fresh look at
    // the state on activation.
    Preferences::soundEnabled() = false;
    sound.Object().SetActive(true);
    EXPECT_EQ(Shown(sound), off.get());
}

TEST_F(SettingIconTest, AnUnknownSettingIsOneErrorLineNamingTheObject)
{
    // Has to exist before the icon is activated to catch the line it logs.
    LogCapture log;
    // The camera is a real preference, but not one that has an icon, so the name is refused like
    // any other unknown one.
    SettingIcon& icon = Make("camera");
    icon.Object().SetActive(true);
    Frame();
    // Exactly one line, even after a frame has run. The ASSERT also guards the index 0 used next.
    ASSERT_EQ(log.Errors().size(), 1u);
    EXPECT_NE(log.Errors()[0].find("cameraIcon"), std::string::npos) << log.Errors()[0];
    EXPECT_EQ(Shown(icon), nullptr);
}

} // namespace
