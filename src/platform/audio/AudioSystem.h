// The engine's one mixer and how it is driven: by the SDL audio device's callback in a window,
// or by the engine clock (Step, once per frame) headless and in tests, so that what played and
// when is exact. Listener volume lives on the mixer (AudioListener is the app's way to it).
#pragma once

#include "platform/audio/AudioMixer.h"

#include <span>
#include <vector>

namespace quill {

class Engine;

class AudioSystem {
public:
    static constexpr int SampleRate = 48000;
    static constexpr int DeviceBufferFrames = 256; // about 5.3 ms at 48 kHz: a tap is heard within 25 ms

    static AudioMixer& Mixer();

    // Opens the default output device (float stereo, 48 kHz, 512 frames) and lets its callback
    // pull the mix; false with one error line when no device opens (the mixer is then stepped).
    static bool StartDevice();
    static void StopDevice();
    static bool DeviceRunning();
    static double DeviceLatencyMs(); // the open device's buffer length; 0 without one

    // Headless: renders as many frames as seconds of engine time cover (the remainder carries
    // over to the next call). Does nothing while a device pulls the mix.
    static void Step(float seconds);
    static std::span<const float> LastStepOutput(); // what the last Step rendered, interleaved stereo
    // Steps the mixer in the engine's render phase of every frame by the frame's real delta
    // (the headless host and the tests' engines); returns the phase callback's id.
    static int StepWithEngine(Engine& engine);

    static void Reset(); // tests: stops the device and the microphone, starts a fresh mixer
};

} // namespace quill
