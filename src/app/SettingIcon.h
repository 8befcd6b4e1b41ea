// The picture of an on/off setting on its menu button: the "on" or "off" icon of the sound or
// vibration setting, redrawn whenever the setting flips. Until the settings are first used (the
// first press of either button) it only reads the stored value, with the same reading rule, so
// showing the menu writes nothing to the store.
#pragma once

#include "platform/reactive/Subscription.h"
#include "platform/scene/Component.h"
#include "platform/ui/Image.h"
#include "platform/ui/Sprite.h"

#include <memory>
#include <string>

class SettingIcon : public quill::Component {
public:
    std::string setting; // "sound" or "vibration"
    quill::Handle<quill::Image> icon; // the image on the component's own object when not set
    std::shared_ptr<const quill::Sprite> onSprite;
    std::shared_ptr<const quill::Sprite> offSprite;

    void Draw(bool on);

protected:
    void OnEnable() override;
    void OnDisable() override;
    void OnFrame() override;

private:
    void Follow(); // subscribes to the setting, once the settings are set up

    quill::SubscriptionBag _bag;
};
