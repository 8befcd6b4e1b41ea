// Mixer cost per output frame with 32 voices at pitch 1.37 (linear interpolation, looping),
// next to the floor: plain loops that only sum the same samples, without resampling (into both
// channels per sample, and into one bus as the mixer does), free of aliasing so the compiler
// vectorises them. Then the output device's buffer latency, opened on SDL's dummy driver with
// the engine's settings. The figure held against the goal is the interleaved one printed after
// the table.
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

// The 32 clips, playing in the mixer at pitch 1.37, and the same clips for the floors, which
// read them block after block from the start.
struct Scene {
    AudioMixer mixer { 48000, 64 };
    std::vector<std::vector<float>> clips;
    std::vector<float> out = std::vector<float>(Block * 2), bus = std::vector<float>(Block);
    std::size_t pos = 0;

    Scene()
    {
        Random::Seed(7);
        for (int i = 0; i < Voices; ++i) {
            clips.push_back(Noise(ClipFrames));
            VoiceId v = mixer.CreateVoice();
            mixer.SetClip(v, AudioClip::Create("noise" + std::to_string(i), 1, 44100, clips.back()));
            mixer.SetPitch(v, 1.37f);
            mixer.SetVolume(v, 0.03f);
            mixer.SetLoop(v, true);
            mixer.Play(v);
        }
    }
    std::size_t Next()
    {
        if (pos + Block > std::size_t(ClipFrames)) pos = 0;
        const std::size_t at = pos;
        pos += Block;
        return at;
    }
    void Mix() { mixer.Render(out.data(), Block); }
    void TwoChannels()
    {
        std::fill(out.begin(), out.end(), 0.0f);
        const std::size_t at = Next();
        for (const auto& clip : clips)
            AddToBoth(clip.data() + at, out.data());
    }
    void OneBus()
    {
        std::fill(bus.begin(), bus.end(), 0.0f);
        const std::size_t at = Next();
        for (const auto& clip : clips)
            AddToBus(clip.data() + at, bus.data());
        Spread(bus.data(), out.data());
    }

    static void AddToBoth(const float* __restrict d, float* __restrict stereo)
    {
        for (int k = 0; k < Block; ++k) {
            stereo[2 * k] += d[k];
            stereo[2 * k + 1] += d[k];
        }
    }
    static void AddToBus(const float* __restrict d, float* __restrict mono)
    {
        for (int k = 0; k < Block; ++k)
            mono[k] += d[k];
    }
    static void Spread(const float* __restrict mono, float* __restrict stereo)
    {
        for (int k = 0; k < Block; ++k)
            stereo[2 * k] = stereo[2 * k + 1] = mono[k];
    }
};

template <void (Scene::*Run)()> void PerBlock(benchmark::State& state)
{
    Scene scene;
    for (auto _ : state) {
        (scene.*Run)();
        benchmark::DoNotOptimize(scene.out.data());
    }
    state.SetItemsProcessed(state.iterations() * Block);
    state.counters["ns_per_frame"] = benchmark::Counter(
        double(state.iterations()) * Block, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(PerBlock<&Scene::Mix>)->Name("Mixer32AtPitch137")->Unit(benchmark::kMicrosecond);
BENCHMARK(PerBlock<&Scene::TwoChannels>)->Name("Floor32PlainSum")->Unit(benchmark::kMicrosecond);
BENCHMARK(PerBlock<&Scene::OneBus>)->Name("Floor32PlainSumOneBus")->Unit(benchmark::kMicrosecond);

// The three side by side in one run: repetitions of each in turn (the order rotating), so a
// machine whose speed drifts moves all three alike; medians per output frame.
void Interleaved()
{
    Scene scene;
    constexpr int Repetitions = 31, BlocksEach = 400;
    std::vector<double> ns[3];
    auto time = [&](int which) {
        const auto begin = std::chrono::steady_clock::now();
        for (int b = 0; b < BlocksEach; ++b) {
            if (which == 0) scene.Mix();
            if (which == 1) scene.TwoChannels();
            if (which == 2) scene.OneBus();
            benchmark::DoNotOptimize(scene.out.data());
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
