/*
 * Holds the settings in a single heap object that the first accessor call builds and later calls
 * share. Building loads each value before attaching its store writer, in a fixed order that
 * decides camera against light. Values and subscriptions go together on Reset(), so a reference
 * obtained earlier must not be used after it.
 */
#include "app/Preferences.h"

#include "platform/prefs/PrefsStore.h"

#include <memory>

using quill::BoolReactive;
using quill::PrefsStore;

namespace {

struct Settings {
    BoolReactive sound { true };
    BoolReactive vibration { true };
    BoolReactive camera { false };
    BoolReactive light { true };
    // Declared last and therefore destroyed first, while the values its subscriptions belong to
    // still exist.
    quill::SubscriptionBag mirrors; // for the life of the run
};

std::unique_ptr<Settings>& Current()
{
    static std::unique_ptr<Settings> settings;
    return settings;
}

// Loads the value from the store, then writes every value it takes back under its key (the
// current one at once); `after` runs after each write.
void Mirror(Settings& s, BoolReactive& value, const char* key, int absent, std::function<void()> after = {})
{
    value = PrefsStore::GetInt(key, absent) > 0;
    value
        .Subscribe([key, after](const bool& on) {
            PrefsStore::SetInt(key, on ? 1 : 0);
            if (after) after();
        })
        .AddTo(s.mirrors);
}

Settings& Get()
{
    auto& current = Current();
    if (current) return *current;
    current = std::make_unique<Settings>();
    Settings& s = *current;
    Mirror(s, s.sound, Preferences::SOUND_KEY, 1);
    Mirror(s, s.vibration, Preferences::VIBRATION_KEY, 1);
    Mirror(s, s.camera, Preferences::CAMERA_KEY, 0, [&s] { s.light = !s.camera.Value() && s.light.Value(); });
    // Light is loaded last and wins: with both keys stored as 1, this step turns camera off and
    // its mirror writes 0.
    Mirror(s, s.light, Preferences::LIGHT_KEY, 1, [&s] { s.camera = !s.light.Value() && s.camera.Value(); });
    return s;
}

} // namespace

BoolReactive& Preferences::soundEnabled() { return Get().sound; }
BoolReactive& Preferences::vibrationEnabled() { return Get().vibration; }
BoolReactive& Preferences::cameraEnabled() { return Get().camera; }
BoolReactive& Preferences::lightEnabled() { return Get().light; }

bool Preferences::IsSetUp() { return Current() != nullptr; }

void Preferences::Reset() { Current().reset(); }
