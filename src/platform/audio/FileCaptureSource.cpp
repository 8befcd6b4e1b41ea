// The file-fed capture backend.
#include "platform/audio/FileCaptureSource.h"

#include "platform/audio/VorbisLoader.h"
#include "platform/audio/WavLoader.h"
#include "platform/log/Log.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace quill {

// Feeds a decoded clip into a capture port as if it were a microphone, resampled to mono at the
// session's rate and followed by silence once the clip ends. Begin delivers a first buffer, then
// either a thread paced by the steady clock or Pump, paced by rendered frames, raises the total
// that DeliverUpTo must reach. That total counts from the session's start, so both ways share one
// delivery path and _fed records how far it has come.
std::unique_ptr<FileCaptureSource> FileCaptureSource::Load(
    const std::filesystem::path& file, int port, std::string* error)
{
    // A recording as a microphone gives it (WAV), or one of the app's own clips (Ogg Vorbis).
    const bool vorbis = file.extension() == ".ogg";
    ClipLoadResult result = vorbis ? VorbisLoader::LoadFile(file) : WavLoader::LoadFile(file);
    if (!result) {
        if (error) {
            *error = result.description;
        } else {
            Log::Error("Microphone: cannot feed '" + file.string() + "': " + result.description);
        }
        return nullptr;
    }
    return std::make_unique<FileCaptureSource>(result.clip, port);
}

FileCaptureSource::FileCaptureSource(AudioClipPtr clip, int port)
    : CaptureSource(port)
    , _clip(std::move(clip))
{
}

FileCaptureSource::~FileCaptureSource() { StopThread(); }

std::string FileCaptureSource::Name() const { return "file:" + (_clip ? _clip->Name() : std::string()); }

bool FileCaptureSource::Begin(AudioMixer& mixer, std::uint32_t session, int frequency)
{
    // The old thread must be joined before the session and the counters change, as it reads them
    // and is the port's one producer.
    StopThread();
    Close();
    _frequency = frequency;
    // Mono at the capture rate, by linear interpolation, worked out as it plays: a file may
    // declare any rate down to 1 Hz, which up front would be tens of thousands of frames a frame.
    const std::uint64_t frames = std::uint64_t(std::max(_clip->Samples(), 0));
    _ratio = double(_clip->Frequency()) / double(frequency);
    // Counts the output frames whose position lies within the clip: 5 frames at 24000 Hz fed at
    // 48000 give a ratio of 0.5 and floor(4 / 0.5) + 1 = 9. Zero for an empty clip keeps
    // FeedSample from being called, where Samples() - 1 would wrap.
    _feedFrames = frames == 0 ? 0 : std::uint64_t(std::floor(double(frames - 1) / _ratio)) + 1;
    _fed = 0;
    _stepFrames = 0;
    Open(mixer, session);
    // Delivered before the thread starts, so there is still a single producer.
    DeliverUpTo(FirstBufferFrames);
    _stepped = !mixer.DeviceDriven();
    if (!_stepped) {
        _stop = false;
        _thread = std::thread([this] { RunRealTime(); });
    }
    return true;
}

void FileCaptureSource::Finish()
{
    StopThread();
    Close();
    _stepped = false;
}

void FileCaptureSource::Pump(int outputFrames, int outputRate)
{
    if (!_stepped) return;
    _stepFrames += double(outputFrames) * double(_frequency) / double(outputRate);
    // The fraction stays in _stepFrames: 256 frames at 48000 Hz are 85.33 at 16000, and three such
    // steps make 256. The small addition keeps a sum just below a whole number from losing a
    // frame.
    DeliverUpTo(FirstBufferFrames + std::uint64_t(std::floor(_stepFrames + 1e-6)));
}

float FileCaptureSource::FeedSample(std::uint64_t i) const
{
    const int ch = _clip->Channels();
    const float* d = _clip->Data();
    const auto last = std::size_t(_clip->Samples() - 1);
    const double at = double(i) * _ratio;
    const std::size_t k = std::min(std::size_t(at), last);
    const auto f = float(at - double(k));
    // At the last frame both neighbours are the same, so nothing is read past the end.
    const std::size_t k1 = std::min(k + 1, last);
    float a = 0, b = 0;
    for (int c = 0; c < ch; ++c) {
        a += d[k * std::size_t(ch) + std::size_t(c)];
        b += d[k1 * std::size_t(ch) + std::size_t(c)];
    }
    return (a + (b - a) * f) / float(ch);
}

void FileCaptureSource::DeliverUpTo(std::uint64_t frames)
{
    while (_fed < frames) {
        auto n = int(std::min<std::uint64_t>(frames - _fed, CaptureChunk::MaxFrames));
        if (_fed < _feedFrames) {
            // Cut at the clip's end, so a chunk holds either samples or zeros and the next round
            // starts the silence.
            n = int(std::min<std::uint64_t>(std::uint64_t(n), _feedFrames - _fed));
            for (int j = 0; j < n; ++j)
                _chunk[std::size_t(j)] = FeedSample(_fed + std::uint64_t(j));
            Deliver(_chunk.data(), n);
        } else {
            Deliver(_zeros.data(), n);
        }
        _fed += std::uint64_t(n);
    }
}

void FileCaptureSource::StopThread()
{
    if (!_thread.joinable()) return;
    {
        std::lock_guard lock(_mutex);
        _stop = true;
    }
    _wake.notify_all();
    // Joined after the lock is released, since the thread needs the mutex to leave its wait.
    _thread.join();
}

void FileCaptureSource::RunRealTime()
{
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    std::unique_lock lock(_mutex);
    while (!_stop) {
        _wake.wait_for(lock, std::chrono::milliseconds(5));
        if (_stop) break;
        double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        // Worked out from the time since the start, not from the number of wakes, so a late wake
        // catches up and no drift builds.
        DeliverUpTo(FirstBufferFrames + std::uint64_t(seconds * _frequency));
    }
}

} // namespace quill
