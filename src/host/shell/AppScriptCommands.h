// Script commands on the app's own services: what an audio source plays, which toasts were
// raised, absent preference keys, the game's time scale, the listener's volume and whether every
// label's text fits. Added to a
// runner next to the built-in commands; they read the live engine through the host's world.
#pragma once

namespace quill {

class HostScriptWorld;
class ScriptRunner;

class AppScriptCommands {
public:
    // expect sound TARGET playing|stopped [pitch P] [volume V], expect toast "TEXT",
    // expect no-pref KEY, expect time-scale V, expect listener-volume V, expect labels-fit,
    // expect quit, and permission grant|deny|reset (the microphone permission, as the user would
    // answer it).
    static void Add(ScriptRunner& runner, HostScriptWorld& world);

    static constexpr float Tolerance = 1e-3f; // for pitch, volume, time scale and listener volume
    static constexpr float LabelMargin = 12.0f; // canvas units between a button's text and its sides
};

} // namespace quill
