// The voice scan's microphone meter: Record starts a looping 1 s capture at 44100 Hz played by
// the audio source on the same object; while recording, every frame sets loudness to the
// averaged level of what that source puts out, times sensitivity.
#pragma once

#include "platform/audio/AudioSource.h"
#include "platform/reactive/ReactiveValue.h"
#include "platform/scene/Component.h"
#include "platform/scene/Handle.h"

#include <array>

class MicrophoneInput : public quill::Component {
public:
    static constexpr int CAPTURE_SECONDS = 1;
    static constexpr int CAPTURE_FREQUENCY = 44100;
    static constexpr double RECORD_WAIT_SECONDS = 1.0; // real time Record waits for the first sample

    float sensitivity = 100;
    quill::FloatReactive loudness;
    quill::Handle<quill::AudioSource> audio; // set by Record
    bool isRecord = false;
    std::array<float, 256> data {};

    // Blocks until the capture has delivered its first sample, at most RECORD_WAIT_SECONDS;
    // when nothing comes: one error line, the meter stays off and loudness reads 0.
    void Record();
    void StopRecord();
    float GetAveragedVolume(); // mean absolute value of the source's latest 256 output samples

protected:
    void OnCreate() override;
    void OnFrame() override;
};
