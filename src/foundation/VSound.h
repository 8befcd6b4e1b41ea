// The app's pool of sound players: at most one player per clip (a scene object named after the
// clip, with an AudioSource and a VSound), made on first use and reused after; the click sound
// that every button plays first; a stored mute flag and volume applied to every player.
#pragma once

#include "platform/audio/AudioSource.h"
#include "platform/scene/Component.h"
#include "platform/scene/Handle.h"

#include <map>
#include <string>

class VSound : public quill::Component {
public:
    static constexpr const char* RESOURCES_SOUND_PATH = "sound";
    static constexpr const char* PREFS_NAME_MUTE = "soundmute";
    static constexpr const char* PREFS_NAME_VOLUME = "soundvolume";
    static constexpr const char* TAP_CLIP_NAME = "click"; // spared by the stop and destroy sweeps

    quill::Handle<quill::AudioSource> source; // on the player's own object; its clip never changes

    // Class-wide registries, live for the whole run. clipsName keeps the first player of a name.
    static inline std::map<quill::AudioClipPtr, quill::Handle<VSound>> clips;
    static inline std::map<std::string, quill::Handle<VSound>> clipsName;

    static void Play(const std::string& clipName); // restarts the clip when it already sounds
    static void Play(const quill::AudioClipPtr& clip);
    static void Tap(); // Play("click")
    // The clip "sound/<clipName>": none (after the loader's error line) when there is no such sound.
    static VSound* New(const std::string& clipName);
    static VSound* New(const quill::AudioClipPtr& clip); // none as clip: std::invalid_argument
    static void StopAllSounds(); // every player but the click
    static void DestroyAllSounds(); // every active player but the click, at the end of this frame

    static bool mute(); // true only when "soundmute" holds 1
    static void mute(bool value);
    static float volume(); // "soundvolume", 1 when absent
    static void volume(float value);

    void play();
    void stop();

protected:
    void OnCreate() override;
    void OnDestroy() override;

private:
    quill::AudioClipPtr _clip; // the clip it was registered under
    bool _registered = false;
};
