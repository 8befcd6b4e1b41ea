// The app's four on/off settings, class-wide, each mirrored into the preference store under its
// key (1 true, 0 false; any stored value above 0 reads as true). Nothing is read or written
// until the first use; camera and light never hold true together.
#pragma once

#include "platform/reactive/ReactiveValue.h"

class Preferences {
public:
    static constexpr const char* SOUND_KEY = "SoundEnabled";
    static constexpr const char* VIBRATION_KEY = "VibrationEnabled";
    static constexpr const char* CAMERA_KEY = "CameraEnabled";
    static constexpr const char* LIGHT_KEY = "LightEnabled";

    // Each of these sets all four up first, when that has not happened yet in this run.
    static quill::BoolReactive& soundEnabled();
    static quill::BoolReactive& vibrationEnabled();
    static quill::BoolReactive& cameraEnabled();
    static quill::BoolReactive& lightEnabled();

    static bool IsSetUp();
    static void Reset(); // drops the values and their store mirrors; the next use sets up again
};
