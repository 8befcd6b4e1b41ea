// The voice scan's microphone meter: Record starts a looping 1 s capture at 44100 Hz played by
// the audio source on the same object into the mixer's silent output (measured, never heard);
// while recording, every frame sets loudness to the averaged level of what that source puts
// out, times sensitivity. StopRecord, and switching the meter off, close the microphone.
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
    static constexpr double RECORD_WAIT_SECONDS = 1.0; // real time the meter waits for the first sample

    float sensitivity = 100;
    quill::FloatReactive loudness;
    quill::Handle<quill::AudioSource> audio; // set by Record
    bool isRecord = false;
    std::array<float, 256> data {};

    // Starts the capture and sets isRecord at once; the source starts playing on the first frame
    // that finds a sample delivered (loudness reads 0 until then). Nothing blocks: when no sample
    // comes within RECORD_WAIT_SECONDS of real time, one error line, isRecord goes false and
    // loudness reads 0. Clearing isRecord while waiting drops the wait.
    void Record();
    void StopRecord(); // stops the source and ends the capture; loudness keeps its last value
    float GetAveragedVolume(); // mean absolute value of the source's latest 256 output samples

protected:
    void OnCreate() override;
    void OnFrame() override;
    void OnDisable() override;

private:
    void StartPlaying();
    void GiveUp(const char* why);

    bool _waitingForSample = false;
    double _waitDeadline = 0; // Time::RealTime() at which the wait gives up
};
