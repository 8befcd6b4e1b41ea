// The audio source component: plays one clip through a voice of the engine's mixer, with
// volume, pitch, loop, mute and play-on-wake (it plays when it becomes enabled). Disabling or
// destroying it stops the sound. Scene fields: clip, volume, pitch, loop, mute, playOnAwake.
#pragma once

#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioMixer.h"
#include "platform/scene/Component.h"

#include <span>

namespace quill {

class AudioSource : public Component {
public:
    ~AudioSource() override;

    void SetClip(AudioClipPtr clip); // stops the source
    const AudioClipPtr& Clip() const { return _clip; }
    void SetVolume(float volume); // 0..1
    float Volume() const { return _volume; }
    void SetPitch(float pitch); // 1 plays at the clip's own speed; 0..8
    float Pitch() const { return _pitch; }
    void SetLoop(bool loop);
    bool Loop() const { return _loop; }
    void SetMute(bool mute);
    bool Mute() const { return _mute; }
    // Silent: the source plays and its output data reads as ever, but nothing reaches the
    // speaker (a level meter's source). Device by default.
    void SetOutput(AudioOutput output);
    AudioOutput Output() const { return _output; }
    void SetPlayOnAwake(bool on) { _playOnAwake = on; }
    bool PlayOnAwake() const { return _playOnAwake; }

    void Play(); // from the start, also when already playing; nothing without a clip
    void Stop();
    bool IsPlaying() const;
    // The latest out.size() samples this source put out on channel 0 or 1, oldest first (its
    // volume and mute applied, the listener's not); zeros before it ever played.
    void GetOutputData(std::span<float> out, int channel) const;

    static bool RegisterType(); // the scene type "AudioSource"

protected:
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    VoiceId Voice(); // made on first use, so sources that never play take no voice
    bool HasVoice() const;
    void ReleaseVoice();

    AudioClipPtr _clip;
    float _volume = 1.0f;
    float _pitch = 1.0f;
    bool _loop = false;
    bool _mute = false;
    AudioOutput _output = AudioOutput::Device;
    bool _playOnAwake = true;
    VoiceId _voice;
    std::uint64_t _mixerId = 0;
};

} // namespace quill
