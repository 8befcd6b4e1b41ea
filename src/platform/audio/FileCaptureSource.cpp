// The file-fed capture backend.
#include "platform/audio/FileCaptureSource.h"

#include "platform/audio/WavLoader.h"
#include "platform/log/Log.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace quill {

std::unique_ptr<FileCaptureSource> FileCaptureSource::Load(const std::filesystem::path& file, int port)
{
    WavLoadResult result = WavLoader::LoadFile(file);
    if (!result) {
        Log::Error("Microphone: cannot feed '" + file.string() + "': " + result.description);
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
    StopThread();
    Close();
    _frequency = frequency;
    // Mono at the capture rate, by linear interpolation.
    const int ch = _clip->Channels();
    const float* d = _clip->Data();
    const int frames = _clip->Samples();
    double ratio = double(_clip->Frequency()) / double(frequency);
    auto outFrames = std::size_t(std::floor(double(frames - 1) / ratio)) + 1;
    _feed.assign(outFrames, 0.0f);
    for (std::size_t i = 0; i < outFrames; ++i) {
        double at = double(i) * ratio;
        auto k = std::size_t(at);
        float f = float(at - double(k));
        std::size_t k1 = std::min(k + 1, std::size_t(frames - 1));
        float a = 0, b = 0;
        for (int c = 0; c < ch; ++c) {
            a += d[k * std::size_t(ch) + std::size_t(c)];
            b += d[k1 * std::size_t(ch) + std::size_t(c)];
        }
        _feed[i] = (a + (b - a) * f) / float(ch);
    }
    _fed = 0;
    _stepFrames = 0;
    Open(mixer, session);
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
    DeliverUpTo(FirstBufferFrames + std::uint64_t(std::floor(_stepFrames + 1e-6)));
}

void FileCaptureSource::DeliverUpTo(std::uint64_t frames)
{
    while (_fed < frames) {
        auto n = int(std::min<std::uint64_t>(frames - _fed, CaptureChunk::MaxFrames));
        if (_fed < _feed.size()) {
            n = int(std::min<std::uint64_t>(std::uint64_t(n), _feed.size() - _fed));
            Deliver(_feed.data() + _fed, n);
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
        DeliverUpTo(FirstBufferFrames + std::uint64_t(seconds * _frequency));
    }
}

} // namespace quill
