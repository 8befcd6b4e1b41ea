// The on/off picture of the sound and vibration buttons.
#include "app/SettingIcon.h"

#include "app/Preferences.h"
#include "platform/log/Log.h"
#include "platform/prefs/PrefsStore.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/ui/SpriteField.h" // sprites as scene fields

namespace {
const bool registeredSettingIcon = quill::RegisterComponent<SettingIcon>("SettingIcon", [](auto& t) {
    t.Field("setting", &SettingIcon::setting);
    t.Field("icon", &SettingIcon::icon);
    t.Field("onSprite", &SettingIcon::onSprite);
    t.Field("offSprite", &SettingIcon::offSprite);
});

// Ties the name used in the scene to the store key and the accessor. The accessor is kept as a
// function pointer because calling it while the table is built would set the settings up at
// program start.
struct Known {
    const char* name;
    const char* key;
    quill::BoolReactive& (*value)();
};
const Known settings[] = {
    { "sound", Preferences::SOUND_KEY, &Preferences::soundEnabled },
    { "vibration", Preferences::VIBRATION_KEY, &Preferences::vibrationEnabled },
};

const Known* Find(const std::string& name)
{
    for (const Known& k : settings)
        if (name == k.name) return &k;
    return nullptr;
}
} // namespace

void SettingIcon::OnEnable()
{
    // An icon set in the scene is kept; otherwise the component draws on its own object's image.
    if (!icon) icon = quill::Handle<quill::Image>(GetComponent<quill::Image>());
    const Known* known = Find(setting);
    if (!known) {
        quill::Log::Error(
            "SettingIcon: '" + Object().Path() + "' names no setting '" + setting + "' (sound or vibration)");
        return;
    }
    // Calling the accessor would itself set up the settings and write their keys, so until
    // something else has done that the picture comes from a plain read of the store.
    if (Preferences::IsSetUp()) {
        Follow();
        return;
    }
    // Absent reads as on, any stored value above 0 as on: the settings' own rule.
    Draw(quill::PrefsStore::GetInt(known->key, 1) > 0);
    SetFrameUpdates(true); // until the first press sets the settings up
}

void SettingIcon::OnFrame()
{
    if (!Preferences::IsSetUp()) return;
    // From here the subscription drives the picture, so polling each frame is no longer needed.
    SetFrameUpdates(false);
    Follow();
}

void SettingIcon::OnDisable()
{
    // Ends both ways of following, the polling and the subscription; OnEnable chooses afresh.
    SetFrameUpdates(false);
    _bag.Clear();
}

void SettingIcon::Follow()
{
    const Known* known = Find(setting);
    if (!known) return;
    // Keeps a single subscription, however often this runs.
    _bag.Clear();
    // Subscribing delivers the current value at once, so the picture is right without a separate
    // draw.
    known->value().Subscribe([this](const bool& on) { Draw(on); }).AddTo(_bag);
}

void SettingIcon::Draw(bool on)
{
    quill::Image* image = icon.Get();
    if (!image) return;
    image->SetSprite(on ? onSprite : offSprite);
}
