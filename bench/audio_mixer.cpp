// Mixer cost per output frame with 32 voices at pitch 1.37 (linear interpolation, looping),
// next to the floor: plain loops that only sum the same samples, without resampling (into both
// channels per sample, and into one bus as the mixer does). Then the output device's buffer
// latency, opened on SDL's dummy driver with the engine's settings. The figure held against the
// goal is the interleaved one printed after the table.
#include "platform/audio/AudioMixer.h"
#include "platform/audio/AudioSystem.h"
#include "platform/device/Random.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

using namespace quill;

namespace {

constexpr int Voices = 32;
constexpr int Block = AudioMixer::MaxBlockFrames;
constexpr int ClipFrames = 2 * 44100;

std::vector<float> Noise(int frames)
{
    std::vector<float> s(static_cast<std::size_t>(frames));
    for (float& x : s)
        x = Random::Range(-0.5f, 0.5f);
    return s;
}

void Mixer32AtPitch137(benchmark::State& state)
{
    Random::Seed(7);
    AudioMixer mixer(48000, 64);
    for (int i = 0; i < Voices; ++i) {
        VoiceId v = mixer.CreateVoice();
        mixer.SetClip(v, AudioClip::Create("noise" + std::to_string(i), 1, 44100, Noise(ClipFrames)));
        mixer.SetPitch(v, 1.37f);
        mixer.SetVolume(v, 0.03f);
        mixer.SetLoop(v, true);
        mixer.Play(v);
    }
    std::vector<float> out(Block * 2);
    for (auto _ : state) {
        mixer.Render(out.data(), Block);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * Block);
    state.counters["ns_per_frame"] = benchmark::Counter(
        double(state.iterations()) * Block, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(Mixer32AtPitch137)->Unit(benchmark::kMicrosecond);

// The floor: the same 32 clips, each added sample by sample to both output channels.
void Floor32PlainSum(benchmark::State& state)
{
    Random::Seed(7);
    std::vector<std::vector<float>> clips;
    for (int i = 0; i < Voices; ++i)
        clips.push_back(Noise(ClipFrames));
    std::vector<float> out(Block * 2);
    std::size_t pos = 0;
    for (auto _ : state) {
        std::fill(out.begin(), out.end(), 0.0f);
        if (pos + Block > std::size_t(ClipFrames)) pos = 0;
        for (const auto& clip : clips) {
            const float* d = clip.data() + pos;
            for (int k = 0; k < Block; ++k) {
                out[2 * k] += d[k];
                out[2 * k + 1] += d[k];
            }
        }
        pos += Block;
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * Block);
    state.counters["ns_per_frame"] = benchmark::Counter(
        double(state.iterations()) * Block, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(Floor32PlainSum)->Unit(benchmark::kMicrosecond);

// The floor summed as the mixer sums mono voices: into one bus, spread to both channels once.
void Floor32PlainSumOneBus(benchmark::State& state)
{
    Random::Seed(7);
    std::vector<std::vector<float>> clips;
    for (int i = 0; i < Voices; ++i)
        clips.push_back(Noise(ClipFrames));
    std::vector<float> bus(Block), out(Block * 2);
    std::size_t pos = 0;
    for (auto _ : state) {
        std::fill(bus.begin(), bus.end(), 0.0f);
        if (pos + Block > std::size_t(ClipFrames)) pos = 0;
        for (const auto& clip : clips) {
            const float* d = clip.data() + pos;
            for (int k = 0; k < Block; ++k)
                bus[k] += d[k];
        }
        for (int k = 0; k < Block; ++k)
            out[2 * k] = out[2 * k + 1] = bus[k];
        pos += Block;
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * Block);
    state.counters["ns_per_frame"] = benchmark::Counter(
        double(state.iterations()) * Block, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(Floor32PlainSumOneBus)->Unit(benchmark::kMicrosecond);

// The three side by side in one run: repetitions of each in turn (the order rotating), so a
// machine whose speed drifts moves all three alike; medians per output frame.
void Interleaved()
{
    Random::Seed(7);
    AudioMixer mixer(48000, 64);
    std::vector<std::vector<float>> clips;
    for (int i = 0; i < Voices; ++i) {
        clips.push_back(Noise(ClipFrames));
        VoiceId v = mixer.CreateVoice();
        mixer.SetClip(v, AudioClip::Create("noise" + std::to_string(i), 1, 44100, clips.back()));
        mixer.SetPitch(v, 1.37f);
        mixer.SetVolume(v, 0.03f);
        mixer.SetLoop(v, true);
        mixer.Play(v);
    }
    std::vector<float> out(Block * 2), bus(Block);
    std::size_t pos = 0;
    auto next = [&] {
        if (pos + Block > std::size_t(ClipFrames)) pos = 0;
        const std::size_t at = pos;
        pos += Block;
        return at;
    };
    auto mix = [&] { mixer.Render(out.data(), Block); };
    auto twoChannels = [&] {
        std::fill(out.begin(), out.end(), 0.0f);
        const std::size_t at = next();
        for (const auto& clip : clips) {
            const float* d = clip.data() + at;
            for (int k = 0; k < Block; ++k) {
                out[2 * k] += d[k];
                out[2 * k + 1] += d[k];
            }
        }
    };
    auto oneBus = [&] {
        std::fill(bus.begin(), bus.end(), 0.0f);
        const std::size_t at = next();
        for (const auto& clip : clips) {
            const float* d = clip.data() + at;
            for (int k = 0; k < Block; ++k)
                bus[k] += d[k];
        }
        for (int k = 0; k < Block; ++k)
            out[2 * k] = out[2 * k + 1] = bus[k];
    };
    constexpr int Repetitions = 31, BlocksEach = 400;
    std::vector<double> ns[3];
    auto time = [&](int which) {
        const auto begin = std::chrono::steady_clock::now();
        for (int b = 0; b < BlocksEach; ++b) {
            if (which == 0) mix();
            if (which == 1) twoChannels();
            if (which == 2) oneBus();
            benchmark::DoNotOptimize(out.data());
        }
        const double total = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - begin).count();
        ns[which].push_back(total / (double(BlocksEach) * Block));
    };
    for (int r = 0; r < Repetitions; ++r)
        for (int k = 0; k < 3; ++k)
            time((r + k) % 3);
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    const double m = median(ns[0]), two = median(ns[1]), one = median(ns[2]);
    std::printf("32 voices at pitch 1.37, per output frame, medians of %d interleaved repetitions: mixer %.1f ns, "
                "two-channel floor %.1f ns (%.2fx), one-bus floor %.1f ns (%.2fx) (goal: within 2x of the "
                "two-channel floor): %s\n",
        Repetitions, m, two, m / two, one, m / one, m / two <= 2.0 ? "met" : "NOT met");
}

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    Interleaved();

    setenv("SDL_AUDIODRIVER", "dummy", 1);
    if (AudioSystem::StartDevice()) {
        std::printf("device buffer: %d frames at %d Hz = %.2f ms latency\n", AudioSystem::DeviceBufferFrames,
            AudioSystem::SampleRate, AudioSystem::DeviceLatencyMs());
        AudioSystem::StopDevice();
    } else {
        std::printf("device buffer: no device opened\n");
    }
    return 0;
}
