// Swaps its label's text for the Russian one set in the scene when the device is Russian, once,
// when created; "[enter]" in it stands for a line break. Other languages keep the scene's text.
#pragma once

#include "platform/scene/Component.h"

#include <string>

class LocalizeText : public quill::Component {
public:
    std::string text_ru;

protected:
    void OnCreate() override;
};
