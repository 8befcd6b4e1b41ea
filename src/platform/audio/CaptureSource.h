// Where microphone samples come from: a backend delivers mono float samples, from its own
// thread or from the mixer's stepping, into one capture port (a lock-free ring) of the mixer,
// tagged with the capture session they belong to. Microphone picks the backend.
#pragma once

#include "platform/audio/AudioMixer.h"

#include <atomic>
#include <cstdint>
#include <string>

namespace quill {

class CaptureSource {
public:
    explicit CaptureSource(int port)
        : _port(port)
    {
    }
    virtual ~CaptureSource() = default;
    CaptureSource(const CaptureSource&) = delete;
    CaptureSource& operator=(const CaptureSource&) = delete;

    virtual std::string Name() const = 0;
    // Main thread. Begin starts delivering for the session at frequency (Hz) into the mixer's
    // port; it must not block on a device. Finish stops delivering, also without blocking.
    virtual bool Begin(AudioMixer& mixer, std::uint32_t session, int frequency) = 0;
    virtual void Finish() = 0;
    // Headless: called before the mixer renders outputFrames at outputRate on the main thread.
    virtual void Pump(int outputFrames, int outputRate) { }

    // Frames delivered in this session so far (0 for any other session), from any thread.
    std::uint64_t Delivered(std::uint32_t session) const;
    int Port() const { return _port; }

protected:
    // The producer: hands frames of mono samples to the mixer. One producer thread at a time.
    void Deliver(const float* samples, int frames);
    void Open(AudioMixer& mixer, std::uint32_t session); // sets the port and the session to tag
    void Close(); // later deliveries are dropped

private:
    static constexpr int SessionBits = 16;
    int _port = 0;
    std::atomic<SpscRing<CaptureChunk>*> _ring { nullptr };
    std::atomic<std::uint32_t> _session { 0 };
    std::atomic<std::uint64_t> _delivered { 0 }; // session (low bits) << 48 | frames
    std::uint32_t _producerSession = 0; // producer thread only
    std::uint64_t _producerFrames = 0;
};

} // namespace quill
