// A capture backend that plays a WAV (or Ogg Vorbis) file into the capture port as a microphone would, for
// tests, scripts and machines without one: mixed down to mono, resampled to the capture rate,
// silence after its end. Its pace is the mix's: with an audio device, a thread of its own in
// real time; headless, the engine clock's stepping of the mixer. Like a device, it delivers a
// first buffer as soon as it starts.
#pragma once

#include "platform/audio/CaptureSource.h"

#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace quill {

class FileCaptureSource : public CaptureSource {
public:
    static constexpr int FirstBufferFrames = 512;

    // None when it cannot be read: what is wrong goes to *error if given, else to one error line
    // naming the file.
    static std::unique_ptr<FileCaptureSource> Load(
        const std::filesystem::path& file, int port, std::string* error = nullptr);
    explicit FileCaptureSource(AudioClipPtr clip, int port);
    ~FileCaptureSource() override;

    std::string Name() const override;
    bool Begin(AudioMixer& mixer, std::uint32_t session, int frequency) override;
    void Finish() override;
    void Pump(int outputFrames, int outputRate) override;

private:
    void DeliverUpTo(std::uint64_t frames); // from the feed, zeros after its end
    float FeedSample(std::uint64_t i) const; // frame i of the file at the session's rate, mono
    void StopThread();
    void RunRealTime();

    AudioClipPtr _clip;
    double _ratio = 1; // file frames per frame at the session's rate
    std::uint64_t _feedFrames = 0; // frames the file lasts at the session's rate
    std::vector<float> _chunk = std::vector<float>(CaptureChunk::MaxFrames, 0.0f);
    int _frequency = 44100;
    std::uint64_t _fed = 0; // frames delivered in this session
    double _stepFrames = 0; // headless: frames the mix's steps have covered
    bool _stepped = false;
    std::vector<float> _zeros = std::vector<float>(CaptureChunk::MaxFrames, 0.0f);
    std::thread _thread;
    std::mutex _mutex;
    std::condition_variable _wake;
    bool _stop = false;
};

} // namespace quill
