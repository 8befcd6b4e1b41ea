// The audio source component on top of the engine's mixer.
#include "platform/audio/AudioSource.h"

#include "platform/audio/AudioClipField.h"
#include "platform/audio/AudioSystem.h"

#include <algorithm>

namespace quill {

namespace {
// Playback settings live in the component's own fields and are mirrored to a mixer voice, which is
// taken only at the first Play with a clip. Setters store the value first and pass it on only
// while a voice is held; Voice() copies the fields into a new voice, so earlier changes are not
// lost. HasVoice guards the use of a kept handle, because the engine's mixer can be replaced
// underneath it. Disabling stops the sound but keeps the voice, and destroying gives it back.
const bool registeredAudioSource = AudioSource::RegisterType();
}

bool AudioSource::RegisterType()
{
    // The function-local static makes registration run once, whether the initializer above or
    // another caller gets here first.
    static const bool done = RegisterComponent<AudioSource>("AudioSource", [](FieldsOf<AudioSource>& t) {
        t.Field("clip", &AudioSource::_clip);
        t.Field("volume", &AudioSource::_volume);
        t.Field("pitch", &AudioSource::_pitch);
        t.Field("loop", &AudioSource::_loop);
        t.Field("mute", &AudioSource::_mute);
        t.Field("playOnAwake", &AudioSource::_playOnAwake);
    });
    return done;
}

AudioSource::~AudioSource() { ReleaseVoice(); }

bool AudioSource::HasVoice() const
{
    // The mixer id is compared too, since a fresh mixer could give the same index and generation
    // to another source's voice.
    return _voice && _mixerId == AudioSystem::Mixer().Id() && AudioSystem::Mixer().IsValid(_voice);
}

VoiceId AudioSource::Voice()
{
    if (HasVoice()) return _voice;
    AudioMixer& mixer = AudioSystem::Mixer();
    _voice = mixer.CreateVoice();
    _mixerId = mixer.Id();
    // With no voice free the handle stays none, so Play does nothing and the next Play tries
    // again.
    if (_voice) {
        mixer.SetClip(_voice, _clip);
        mixer.SetVolume(_voice, _volume);
        mixer.SetPitch(_voice, _pitch);
        mixer.SetLoop(_voice, _loop);
        mixer.SetMute(_voice, _mute);
        mixer.SetOutput(_voice, _output);
    }
    return _voice;
}

void AudioSource::ReleaseVoice()
{
    if (HasVoice()) AudioSystem::Mixer().DestroyVoice(_voice);
    _voice = {};
}

void AudioSource::SetClip(AudioClipPtr clip)
{
    _clip = std::move(clip);
    if (HasVoice()) AudioSystem::Mixer().SetClip(_voice, _clip);
}

void AudioSource::SetVolume(float volume)
{
    _volume = std::clamp(volume, 0.0f, 1.0f);
    if (HasVoice()) AudioSystem::Mixer().SetVolume(_voice, _volume);
}

void AudioSource::SetPitch(float pitch)
{
    _pitch = std::clamp(pitch, 0.0f, AudioMixer::MaxPitch);
    if (HasVoice()) AudioSystem::Mixer().SetPitch(_voice, _pitch);
}

void AudioSource::SetOutput(AudioOutput output)
{
    _output = output;
    if (HasVoice()) AudioSystem::Mixer().SetOutput(_voice, _output);
}

void AudioSource::SetLoop(bool loop)
{
    _loop = loop;
    if (HasVoice()) AudioSystem::Mixer().SetLoop(_voice, _loop);
}

void AudioSource::SetMute(bool mute)
{
    _mute = mute;
    if (HasVoice()) AudioSystem::Mixer().SetMute(_voice, _mute);
}

void AudioSource::Play()
{
    if (!_clip) return;
    if (VoiceId v = Voice()) AudioSystem::Mixer().Play(v);
}

void AudioSource::Stop()
{
    if (HasVoice()) AudioSystem::Mixer().Stop(_voice);
}

bool AudioSource::IsPlaying() const { return HasVoice() && AudioSystem::Mixer().IsPlaying(_voice); }

void AudioSource::GetOutputData(std::span<float> out, int channel) const
{
    if (HasVoice()) {
        AudioSystem::Mixer().GetOutputData(_voice, out, channel);
        return;
    }
    // Without a voice a bad channel must still throw, as the mixer does, rather than read as
    // silence.
    if (channel < 0 || channel >= AudioMixer::Channels)
        throw std::invalid_argument("AudioSource: output channel out of range");
    std::fill(out.begin(), out.end(), 0.0f);
}

void AudioSource::OnEnable()
{
    if (_clip) ClipDecoder::Background(_clip); // a clip of a screen not shown at its load
    if (_playOnAwake && _clip) Play();
}

void AudioSource::OnDisable() { Stop(); }

void AudioSource::OnDestroy() { ReleaseVoice(); }

} // namespace quill
