// The microphone meter of the voice scan.
#include "play/MicrophoneInput.h"

#include "platform/audio/Microphone.h"
#include "platform/log/Log.h"
#include "platform/scene/ComponentRegistry.h"

#include <chrono>
#include <cmath>
#include <thread>

namespace {
const bool registered = quill::RegisterComponent<MicrophoneInput>(
    "MicrophoneInput", [](auto& t) { t.Field("sensitivity", &MicrophoneInput::sensitivity); });
}

void MicrophoneInput::OnCreate() { SetFrameUpdates(true); }

void MicrophoneInput::Record()
{
    audio = quill::Handle<quill::AudioSource>(GetComponent<quill::AudioSource>());
    if (!audio) {
        quill::Log::Error("MicrophoneInput: '" + Object().Path() + "' has no audio source to play the capture");
        isRecord = false;
        loudness = 0.0f;
        return;
    }
    quill::AudioClipPtr clip = quill::Microphone::Start("", true, CAPTURE_SECONDS, CAPTURE_FREQUENCY);
    audio->SetClip(clip);
    audio->SetLoop(true);
    // The first samples arrive within a device buffer or two; a microphone that never delivers
    // must not hold the frame for long.
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::duration<double>(RECORD_WAIT_SECONDS);
    while (clip && !(quill::Microphone::GetPosition("") > 0)) {
        if (Clock::now() >= deadline) {
            quill::Log::Error("MicrophoneInput: the microphone delivered nothing within 1 s; recording is off");
            isRecord = false;
            loudness = 0.0f;
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (!clip) {
        isRecord = false;
        loudness = 0.0f;
        return;
    }
    audio->Play();
    isRecord = true;
}

void MicrophoneInput::StopRecord() { isRecord = false; }

float MicrophoneInput::GetAveragedVolume()
{
    if (!audio) return 0.0f;
    audio->GetOutputData(data, 0);
    float sum = 0;
    for (float s : data)
        sum += std::fabs(s);
    return sum * (1.0f / 256.0f);
}

void MicrophoneInput::OnFrame()
{
    if (isRecord) loudness = GetAveragedVolume() * sensitivity;
}
