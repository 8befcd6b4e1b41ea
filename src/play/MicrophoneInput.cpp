// The microphone meter of the voice scan.
#include "play/MicrophoneInput.h"

#include "platform/audio/Microphone.h"
#include "platform/log/Log.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/time/Time.h"

#include <cmath>
#include <string>

namespace {
// Record sets up the capture and either starts playback at once or leaves a pending wait. OnFrame
// then drives everything: it ends the wait by playing or giving up, and while recording it turns
// the source's output into loudness. The flag isRecord gates the measuring, and _waitingForSample
// holds it back until playback has begun.
const bool registeredMicrophoneInput = quill::RegisterComponent<MicrophoneInput>("MicrophoneInput", [](auto& t) {
    t.Field("sensitivity", &MicrophoneInput::sensitivity);
    t.Field("loudness", &MicrophoneInput::loudness);
    t.Field("isRecord", &MicrophoneInput::isRecord);
});
}

void MicrophoneInput::OnCreate() { SetFrameUpdates(true); }

void MicrophoneInput::Record()
{
    _waitingForSample = false;
    audio = quill::Handle<quill::AudioSource>(GetComponent<quill::AudioSource>());
    if (!audio) {
        quill::Log::Error("MicrophoneInput: '" + Object().Path() + "' has no audio source to play the capture");
        isRecord = false;
        loudness = 0.0f;
        return;
    }
    quill::AudioClipPtr clip = quill::Microphone::Start("", true, CAPTURE_SECONDS, CAPTURE_FREQUENCY);
    if (!clip) {
        isRecord = false;
        loudness = 0.0f;
        return;
    }
    audio->SetClip(clip);
    audio->SetLoop(true);
    // The capture is only measured: played into the mixer's silent output, never heard.
    audio->SetOutput(quill::AudioOutput::Silent);
    isRecord = true;
    if (quill::Microphone::GetPosition("") > 0) {
        StartPlaying();
        return;
    }
    // The first samples arrive within a device buffer or two; the frames go on meanwhile and each
    // one looks again, so a microphone that never delivers costs one error line, not a frozen frame.
    _waitingForSample = true;
    _waitDeadline = quill::Time::RealTime() + RECORD_WAIT_SECONDS;
    loudness = 0.0f;
}

void MicrophoneInput::StartPlaying()
{
    _waitingForSample = false;
    audio->Play();
}

void MicrophoneInput::GiveUp(const char* why)
{
    _waitingForSample = false;
    quill::Log::Error(std::string("MicrophoneInput: ") + why);
    isRecord = false;
    loudness = 0.0f;
}

void MicrophoneInput::StopRecord()
{
    const bool capturing = isRecord || _waitingForSample;
    isRecord = false;
    _waitingForSample = false;
    if (quill::AudioSource* source = audio.Get()) source->Stop();
    // The microphone is closed as soon as the scan ends; the next press opens a fresh capture.
    if (capturing || quill::Microphone::IsRecording("")) quill::Microphone::End("");
}

void MicrophoneInput::OnDisable() { StopRecord(); }

float MicrophoneInput::GetAveragedVolume()
{
    if (!audio) return 0.0f;
    audio->GetOutputData(data, 0);
    float sum = 0;
    for (float s : data)
        sum += std::fabs(s);
    // The factor is one over the size of data, so the two must change together. Samples that all
    // have magnitude 0.02 average to 0.02, and with sensitivity 100 OnFrame sets loudness to 2.
    return sum * (1.0f / 256.0f);
}

void MicrophoneInput::OnFrame()
{
    if (_waitingForSample) {
        if (!isRecord) { // released before the first sample: nothing to wait for
            _waitingForSample = false;
            return;
        }
        if (!audio) return GiveUp("the audio source went away before the microphone delivered");
        if (quill::Microphone::GetPosition("") > 0) {
            // There is no return here, so the frame that starts playback also takes the first
            // measurement below.
            StartPlaying();
        } else {
            if (quill::Time::RealTime() >= _waitDeadline)
                GiveUp("the microphone delivered nothing within 1 s; recording is off");
            // Leaving here keeps loudness at the 0 set by Record or GiveUp instead of measuring a
            // source that is not playing yet.
            return;
        }
    }
    if (isRecord) loudness = GetAveragedVolume() * sensitivity;
}
