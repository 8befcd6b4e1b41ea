// The mixer's owner: SDL output device set-up and the engine-clock stepping.
#include "platform/audio/AudioSystem.h"

#include "platform/audio/AlsaMessages.h"
#include "platform/audio/Microphone.h"
#include "platform/log/Log.h"
#include "platform/scene/Engine.h"
#include "platform/time/Time.h"

#include <SDL.h>
#include <cmath>
#include <memory>

namespace quill {

namespace {
// Owns the one mixer and has it rendered by either of two drivers: an SDL device callback on the
// audio thread, or Step on the main thread. An open device turns Step into a no-op, so the two do
// not render at once. Step counts the seconds and frames stepped since the last Reset and leaves
// its latest block in lastOutput for reading back.
struct SystemState {
    std::unique_ptr<AudioMixer> mixer = std::make_unique<AudioMixer>(AudioSystem::SampleRate);
    SDL_AudioDeviceID device = 0;
    double latencyMs = 0;
    double steppedSeconds = 0;
    std::uint64_t steppedFrames = 0;
    std::vector<float> lastOutput;
};
SystemState& State()
{
    static SystemState state;
    return state;
}

void SDLCALL DeviceCallback(void* user, Uint8* stream, int len)
{
    auto* mixer = static_cast<AudioMixer*>(user);
    // len is in bytes and a stereo float frame takes 8, so 4096 bytes ask for 512 frames.
    mixer->Render(reinterpret_cast<float*>(stream), len / int(sizeof(float) * AudioMixer::Channels));
}
} // namespace

AudioMixer& AudioSystem::Mixer() { return *State().mixer; }

bool AudioSystem::StartDevice()
{
    SystemState& s = State();
    if (s.device) return true;
    AlsaMessages::Silence(); // SDL's one line says why a device does not open
    if (!SDL_WasInit(SDL_INIT_AUDIO) && SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        Log::Error(std::string("Audio: cannot start SDL audio: ") + SDL_GetError());
        return false;
    }
    SDL_AudioSpec want {};
    want.freq = SampleRate;
    want.format = AUDIO_F32SYS;
    want.channels = AudioMixer::Channels;
    want.samples = DeviceBufferFrames;
    want.callback = DeviceCallback;
    want.userdata = s.mixer.get();
    SDL_AudioSpec have {};
    SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (!device) {
        Log::Error(std::string("Audio: cannot open the output device: ") + SDL_GetError());
        return false;
    }
    s.device = device;
    s.latencyMs = 1000.0 * double(have.samples) / double(have.freq);
    // The device opens paused, so the mixer is told that another thread drains its command queue
    // before the first callback can run.
    s.mixer->SetDeviceDriven(true);
    SDL_PauseAudioDevice(device, 0);
    Log::Info("Audio: output device open, " + std::to_string(have.freq) + " Hz, " + std::to_string(have.samples)
        + " frames per buffer");
    return true;
}

void AudioSystem::StopDevice()
{
    SystemState& s = State();
    if (!s.device) return;
    SDL_CloseAudioDevice(s.device); // waits for the callback to return
    s.device = 0;
    s.latencyMs = 0;
    s.mixer->SetDeviceDriven(false);
}

bool AudioSystem::DeviceRunning() { return State().device != 0; }
double AudioSystem::DeviceLatencyMs() { return State().latencyMs; }

void AudioSystem::Step(float seconds)
{
    SystemState& s = State();
    // Time that passes while a device is open is not counted, so closing it brings no burst of
    // catch-up frames. The negated comparison also turns away NaN.
    if (s.device || !(seconds > 0) || !std::isfinite(seconds)) return;
    s.steppedSeconds += double(seconds);
    // A hair of tolerance, so that float frame times such as 0.7 s cover their whole frames.
    auto target = std::uint64_t(std::floor(s.steppedSeconds * SampleRate + 1e-3));
    // Taken from the running total, so fractions carry over: at 48000 Hz, steps of 0.00001 s are
    // 0.48 frame each; the first two render nothing and the third renders one.
    int frames = int(target - s.steppedFrames);
    s.steppedFrames = target;
    s.lastOutput.resize(std::size_t(frames) * AudioMixer::Channels);
    if (frames <= 0) return;
    Microphone::OnMixerStep(frames, SampleRate); // a fed file delivers at the pace of the mix
    s.mixer->Render(s.lastOutput.data(), frames);
}

int AudioSystem::StepWithEngine(Engine& engine)
{
    return engine.AddPhaseCallback(FramePhase::Render, [] { Step(Time::RealDeltaTime()); });
}

std::span<const float> AudioSystem::LastStepOutput() { return State().lastOutput; }

void AudioSystem::Reset()
{
    // The callback holds a raw pointer to the mixer, so the device must be closed before the mixer
    // is replaced.
    StopDevice();
    Microphone::Reset();
    SystemState& s = State();
    // The new mixer has another id, so sources drop their old handles and take a fresh voice at
    // their next Play.
    s.mixer = std::make_unique<AudioMixer>(SampleRate);
    s.steppedSeconds = 0;
    s.steppedFrames = 0;
    s.lastOutput.clear();
}

} // namespace quill
