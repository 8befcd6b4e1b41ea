// The delivery half shared by every capture backend.
#include "platform/audio/CaptureSource.h"

#include <algorithm>
#include <cstring>

namespace quill {

namespace {
// Tags blocks of mono samples with a session number and copies them into the mixer's ring,
// counting frames as it goes. Opening stores the ring and the number, the producer reads both on
// each delivery, and closing clears the number. The count goes back to other threads in one packed
// atomic word.
constexpr std::uint64_t FrameMask = (std::uint64_t(1) << 48) - 1;
constexpr std::uint32_t SessionMask = 0xFFFF;
} // namespace

void CaptureSource::Open(AudioMixer& mixer, std::uint32_t session)
{
    // The ring goes in before the session: a producer that sees the new number then also sees its
    // ring.
    _ring.store(&mixer.CapturePort(_port), std::memory_order_release);
    _session.store(session, std::memory_order_release);
}

void CaptureSource::Close() { _session.store(0, std::memory_order_release); }

std::uint64_t CaptureSource::Delivered(std::uint32_t session) const
{
    std::uint64_t packed = _delivered.load(std::memory_order_acquire);
    // Only the low 16 bits are kept, so session 65537 is compared as 1.
    if (session == 0 || (packed >> 48) != (session & SessionMask)) return 0;
    return packed & FrameMask;
}

void CaptureSource::Deliver(const float* samples, int frames)
{
    std::uint32_t session = _session.load(std::memory_order_acquire);
    SpscRing<CaptureChunk>* ring = _ring.load(std::memory_order_acquire);
    if (session == 0 || !ring || frames <= 0) return;
    if (session != _producerSession) {
        _producerSession = session;
        _producerFrames = 0;
    }
    while (frames > 0) {
        int n = std::min(frames, CaptureChunk::MaxFrames);
        if (CaptureChunk* chunk = ring->Reserve()) {
            chunk->generation = session;
            chunk->frames = std::uint32_t(n);
            chunk->start = _producerFrames;
            std::memcpy(chunk->samples, samples, std::size_t(n) * sizeof(float));
            ring->Publish();
        } // a full ring drops the chunk; the position still moves on, as a device's would
        _producerFrames += std::uint64_t(n);
        samples += n;
        frames -= n;
    }
    // Session and count share one atomic, so a reader can't pair a new session with the old count.
    _delivered.store(
        (std::uint64_t(session & SessionMask) << 48) | (_producerFrames & FrameMask), std::memory_order_release);
}

} // namespace quill
