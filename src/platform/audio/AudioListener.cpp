// The listener volume, kept on the engine's mixer.
#include "platform/audio/AudioListener.h"

#include "platform/audio/AudioSystem.h"

namespace quill {

void AudioListener::SetVolume(float volume) { AudioSystem::Mixer().SetListenerVolume(volume); }
float AudioListener::Volume() { return AudioSystem::Mixer().ListenerVolume(); }

} // namespace quill
