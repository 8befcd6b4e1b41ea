// The mixer: pitch, interpolation, loops, volume and mute, the listener, output history, voice reuse.
#include "platform/audio/AudioMixer.h"

#include "AudioTestUtil.h"
#include "platform/log/Log.h"

#include <array>
#include <atomic>
#include <cmath>
#include <gtest/gtest.h>
#include <span>
#include <thread>

using namespace quill;
using namespace quill::test;
using namespace quilltest;

namespace {

struct MixerFixture : ::testing::Test {
    AudioMixer mixer { 48000, 16 };

    VoiceId Voice(AudioClipPtr clip, float pitch = 1, bool loop = false)
    {
        VoiceId v = mixer.CreateVoice();
        mixer.SetClip(v, std::move(clip));
        mixer.SetPitch(v, pitch);
        mixer.SetLoop(v, loop);
        return v;
    }
    std::vector<float> Output(VoiceId v, int count, int channel = 0)
    {
        std::vector<float> out(static_cast<std::size_t>(count));
        mixer.GetOutputData(v, out, channel);
        return out;
    }
};

// The left channel of an interleaved stereo buffer.
std::vector<float> Left(const std::vector<float>& stereo)
{
    std::vector<float> l;
    for (std::size_t i = 0; i < stereo.size(); i += 2)
        l.push_back(stereo[i]);
    return l;
}

} // namespace

TEST_F(MixerFixture, OneSecondAtPitchTwoEndsAfterHalfASecond)
{
    VoiceId v = Voice(ConstantClip("tone", 48000, 0.5f), 2.0f);
    mixer.Play(v);
    EXPECT_TRUE(mixer.IsPlaying(v));
    auto first = RenderFrames(mixer, 23999);
    EXPECT_TRUE(mixer.IsPlaying(v));
    EXPECT_FLOAT_EQ(first[2 * 23998], 0.5f);
    auto last = RenderFrames(mixer, 2);
    EXPECT_FLOAT_EQ(last[0], 0.5f); // frame 23999 reads clip frame 47998
    EXPECT_FLOAT_EQ(last[2], 0.0f); // frame 24000: the clip has ended
    EXPECT_FALSE(mixer.IsPlaying(v));
}

TEST_F(MixerFixture, ClipRateIsFoldedIntoThePitchWithLinearInterpolation)
{
    // A 24 kHz clip on a 48 kHz mix: every other output frame lies halfway between two samples.
    VoiceId v = Voice(MakeClip("saw", 4, 24000, [](int i) { return float(i % 2); }));
    mixer.Play(v);
    auto out = Left(RenderFrames(mixer, 9));
    std::vector<float> expected = { 0, 0.5f, 1, 0.5f, 0, 0.5f, 1, 0.5f, 0 }; // the last leads into silence
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_FLOAT_EQ(out[i], expected[i]) << i;
    EXPECT_FALSE(mixer.IsPlaying(v));
}

TEST_F(MixerFixture, LoopWrapsWithoutAGap)
{
    const int n = 1000;
    VoiceId v = Voice(MakeClip("ramp", n, 48000, [](int i) { return float(i) / 1000.0f; }), 1.0f, true);
    mixer.Play(v);
    auto out = Left(RenderFrames(mixer, 2500)); // across two wraps and several blocks
    for (int k = 0; k < 2500; ++k)
        ASSERT_FLOAT_EQ(out[std::size_t(k)], float(k % n) / 1000.0f) << k;
    EXPECT_TRUE(mixer.IsPlaying(v));

    // At a fractional pitch, the frame that spans the wrap leads from the last sample into the first.
    VoiceId w = Voice(MakeClip("pair", 2, 48000, [](int i) { return i == 0 ? 0.0f : 1.0f; }), 0.5f, true);
    mixer.Stop(v);
    mixer.Play(w);
    auto wrap = Left(RenderFrames(mixer, 6));
    std::vector<float> expected = { 0, 0.5f, 1, 0.5f, 0, 0.5f };
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_FLOAT_EQ(wrap[i], expected[i]) << i;
}

TEST_F(MixerFixture, VolumeAndMuteActOnTheOutputSamples)
{
    VoiceId v = Voice(ConstantClip("tone", 48000, 0.8f), 1.0f, true);
    mixer.SetVolume(v, 0.25f);
    mixer.Play(v);
    auto out = RenderFrames(mixer, 64);
    EXPECT_FLOAT_EQ(out[0], 0.2f);
    EXPECT_FLOAT_EQ(out[1], 0.2f); // a mono clip sounds on both channels
    EXPECT_FLOAT_EQ(Output(v, 8, 1)[7], 0.2f);

    mixer.SetMute(v, true);
    out = RenderFrames(mixer, 64);
    EXPECT_FLOAT_EQ(out[0], 0.0f);
    EXPECT_FLOAT_EQ(Output(v, 8)[7], 0.0f);
    EXPECT_TRUE(mixer.IsPlaying(v)); // muted, not stopped

    mixer.SetMute(v, false);
    mixer.SetVolume(v, 7.0f); // clamped to 1
    EXPECT_FLOAT_EQ(mixer.Volume(v), 1.0f);
    EXPECT_FLOAT_EQ(RenderFrames(mixer, 4)[0], 0.8f);
}

TEST_F(MixerFixture, ListenerVolumeScalesWhatIsHeardButNotTheSourceOutput)
{
    VoiceId v = Voice(ConstantClip("tone", 48000, 0.5f), 1.0f, true);
    mixer.Play(v);
    mixer.SetListenerVolume(0.5f);
    EXPECT_FLOAT_EQ(RenderFrames(mixer, 16)[0], 0.25f);
    mixer.SetListenerVolume(0.0f);
    auto out = RenderFrames(mixer, 600);
    for (float s : out)
        ASSERT_EQ(s, 0.0f);
    EXPECT_FLOAT_EQ(Output(v, 256)[255], 0.5f);
    EXPECT_TRUE(mixer.IsPlaying(v));
}

// A voice on the silent output (a level meter's) is measured as any other and never heard; it
// can go back to the device.
TEST_F(MixerFixture, ASilentOutputIsMeasuredButNeverReachesTheDevice)
{
    for (int channels : { 1, 2 }) {
        SCOPED_TRACE(channels);
        const auto clip
            = AudioClip::Create("tone", channels, 48000, std::vector<float>(std::size_t(48000 * channels), 0.5f));
        VoiceId heard = Voice(clip, 1.0f, true), unheard = Voice(clip, 1.0f, true);
        mixer.SetVolume(unheard, 0.5f);
        mixer.SetOutput(unheard, AudioOutput::Silent);
        EXPECT_EQ(mixer.Output(unheard), AudioOutput::Silent);
        EXPECT_EQ(mixer.Output(heard), AudioOutput::Device);
        mixer.Play(unheard);
        for (float s : RenderFrames(mixer, 1200)) // more than one block
            ASSERT_EQ(s, 0.0f);
        EXPECT_FLOAT_EQ(Output(unheard, 256)[255], 0.25f);
        EXPECT_TRUE(mixer.IsPlaying(unheard));

        mixer.Play(heard);
        auto out = RenderFrames(mixer, 16);
        EXPECT_FLOAT_EQ(out[0], 0.5f); // the heard voice alone
        EXPECT_FLOAT_EQ(out[1], 0.5f);
        mixer.SetOutput(unheard, AudioOutput::Device);
        EXPECT_FLOAT_EQ(RenderFrames(mixer, 16)[0], 0.75f);
        mixer.DestroyVoice(heard);
        mixer.DestroyVoice(unheard);
        EXPECT_EQ(mixer.Output(mixer.CreateVoice()), AudioOutput::Device); // a new owner hears it again
    }
}

TEST_F(MixerFixture, PlayingASoundingClipRestartsIt)
{
    VoiceId v = Voice(MakeClip("ramp", 48000, 48000, [](int i) { return float(i) / 48000.0f; }));
    mixer.Play(v);
    RenderFrames(mixer, 300);
    mixer.Play(v);
    auto out = Left(RenderFrames(mixer, 3));
    EXPECT_FLOAT_EQ(out[0], 0.0f);
    EXPECT_FLOAT_EQ(out[2], 2.0f / 48000.0f);
}

TEST_F(MixerFixture, TwoClipsMixAndStereoClipsKeepTheirSides)
{
    VoiceId a = Voice(ConstantClip("a", 100, 0.25f));
    VoiceId b = Voice(AudioClip::Create("b", 2, 48000, std::vector<float>(200 * 2, 0.0f)));
    std::vector<float> stereo;
    for (int i = 0; i < 200; ++i) {
        stereo.push_back(0.5f);
        stereo.push_back(-0.125f);
    }
    mixer.SetClip(b, AudioClip::Create("b", 2, 48000, stereo));
    mixer.Play(a);
    mixer.Play(b);
    auto out = RenderFrames(mixer, 150);
    EXPECT_FLOAT_EQ(out[0], 0.75f);
    EXPECT_FLOAT_EQ(out[1], 0.125f);
    EXPECT_FLOAT_EQ(out[2 * 120], 0.5f); // a has ended
    EXPECT_FLOAT_EQ(out[2 * 120 + 1], -0.125f);
    EXPECT_FLOAT_EQ(Output(b, 1, 1)[0], -0.125f);

    // The sum is clipped to the output range.
    mixer.SetVolume(a, 1.0f);
    VoiceId loud1 = Voice(ConstantClip("l1", 100, 0.9f));
    VoiceId loud2 = Voice(ConstantClip("l2", 100, 0.9f));
    mixer.Play(loud1);
    mixer.Play(loud2);
    EXPECT_FLOAT_EQ(RenderFrames(mixer, 2)[0], 1.0f);
}

TEST_F(MixerFixture, PitchChangesWhilePlayingWithoutAJump)
{
    // On a ramp, a click would show as a step larger than the pitch's slope.
    const float slope = 1.0f / 48000.0f;
    VoiceId v = Voice(MakeClip("ramp", 48000, 48000, [&](int i) { return float(i) * slope; }), 1.0f);
    mixer.Play(v);
    auto before = Left(RenderFrames(mixer, 1000));
    mixer.SetPitch(v, 1.37f);
    auto after = Left(RenderFrames(mixer, 1000));
    EXPECT_NEAR(after[0] - before[999], 1.0f * slope, 1e-6); // the next frame still takes the old step
    for (std::size_t k = 1; k < after.size(); ++k)
        ASSERT_NEAR(after[k] - after[k - 1], 1.37f * slope, 1e-6) << k;
}

TEST_F(MixerFixture, OutputDataIsTheVoicesOwnLatestSamplesOldestFirst)
{
    VoiceId v = Voice(MakeClip("ramp", 10000, 48000, [](int i) { return float(i) / 10000.0f; }));
    VoiceId other = Voice(ConstantClip("other", 10000, 0.3f));
    mixer.Play(v);
    mixer.Play(other);
    RenderFrames(mixer, 1000);
    auto last = Output(v, 256);
    for (int k = 0; k < 256; ++k)
        ASSERT_FLOAT_EQ(last[std::size_t(k)], float(744 + k) / 10000.0f) << k;
    auto longer = Output(v, AudioMixer::HistoryLength + 10);
    EXPECT_EQ(longer[0], 0.0f); // older than the history keeps
    EXPECT_THROW(Output(v, 4, 2), std::invalid_argument);

    mixer.Stop(v);
    RenderFrames(mixer, 256);
    auto stopped = Output(v, 256);
    for (float s : stopped)
        ASSERT_EQ(s, 0.0f);
    EXPECT_FALSE(mixer.IsPlaying(v));
}

TEST_F(MixerFixture, StaleAndExhaustedVoicesAreHarmless)
{
    VoiceId v = Voice(ConstantClip("a", 100, 0.5f));
    mixer.Play(v);
    RenderFrames(mixer, 10);
    mixer.DestroyVoice(v);
    EXPECT_FALSE(mixer.IsValid(v));
    mixer.Play(v); // ignored
    EXPECT_FALSE(mixer.IsPlaying(v));
    VoiceId reused = mixer.CreateVoice();
    EXPECT_EQ(reused.index, v.index);
    EXPECT_NE(reused.generation, v.generation);
    EXPECT_FLOAT_EQ(RenderFrames(mixer, 4)[0], 0.0f);
    for (float s : Output(reused, 64))
        ASSERT_EQ(s, 0.0f); // nothing left over from the old owner

    mixer.Play(reused); // no clip: nothing
    EXPECT_FALSE(mixer.IsPlaying(reused));

    LogCapture log;
    std::vector<VoiceId> all;
    for (int i = 0; i < 20; ++i)
        all.push_back(mixer.CreateVoice());
    EXPECT_FALSE(all.back());
    EXPECT_EQ(log.Count("voices are in use"), 5);
}

TEST_F(MixerFixture, AReusedVoicePlaysAsPlayingThoughItsOldOwnerHadFinished)
{
    VoiceId old = Voice(ConstantClip("short", 10, 0.5f));
    mixer.Play(old);
    RenderFrames(mixer, 64); // played to its end
    EXPECT_FALSE(mixer.IsPlaying(old));
    mixer.DestroyVoice(old);

    VoiceId reused = Voice(ConstantClip("long", 48000, 0.25f));
    ASSERT_EQ(reused.index, old.index);
    mixer.Play(reused);
    EXPECT_TRUE(mixer.IsPlaying(reused));
    RenderFrames(mixer, 64);
    EXPECT_TRUE(mixer.IsPlaying(reused));
    EXPECT_FLOAT_EQ(Output(reused, 1)[0], 0.25f);
}

TEST_F(MixerFixture, ManyChangesBetweenRendersAreAllApplied)
{
    // More commands than the queue holds: with no device thread the main thread applies them.
    VoiceId v = Voice(ConstantClip("a", 100, 0.5f), 1.0f, true);
    for (int i = 0; i < 20000; ++i)
        mixer.SetVolume(v, float(i % 100) / 100.0f);
    mixer.SetVolume(v, 0.5f);
    mixer.Play(v);
    EXPECT_FLOAT_EQ(RenderFrames(mixer, 4)[0], 0.25f);
}

TEST(AudioMixer, ADeviceThreadRendersWhileTheMainThreadChangesVoices)
{
    AudioMixer mixer(48000, 64);
    mixer.SetDeviceDriven(true);
    std::atomic<bool> stop { false }, outOfRange { false };
    std::atomic<int> blocks { 0 };
    std::thread device([&] {
        std::vector<float> out(512 * 2);
        while (!stop.load()) {
            mixer.Render(out.data(), 512);
            // Checked after the join: a failed assertion here would end the thread and leave the
            // wait below spinning.
            for (float s : out)
                if (!(s >= -1.0f && s <= 1.0f)) outOfRange = true;
            blocks.fetch_add(1);
        }
    });
    std::vector<VoiceId> voices;
    for (int round = 0; round < 2000; ++round) {
        VoiceId v = mixer.CreateVoice();
        mixer.SetClip(v, ConstantClip("c" + std::to_string(round), 64 + round % 300, 0.1f));
        mixer.SetPitch(v, 0.5f + float(round % 7) * 0.3f);
        mixer.SetLoop(v, round % 3 == 0);
        mixer.Play(v);
        voices.push_back(v);
        if (voices.size() > 40) {
            mixer.DestroyVoice(voices.front());
            voices.erase(voices.begin());
        }
        std::vector<float> probe(64);
        mixer.GetOutputData(voices.back(), probe, 0);
    }
    while (blocks.load() < 10)
        std::this_thread::yield();
    stop = true;
    device.join();
    EXPECT_FALSE(outOfRange);
}

namespace {

// An independent model of one voice, in double precision: 32.32 fixed-point positions stepped by
// pitch x clip rate / output rate, linear interpolation, the last frame leading into the first
// when looping and into silence otherwise.
struct ReferenceVoice {
    std::vector<float> data;
    int channels = 1, frequency = 48000, frames = 0;
    bool loop = false, playing = true;
    double volume = 1;
    std::uint64_t pos = 0, step = 0;

    void SetPitch(float pitch, int rate)
    {
        step = std::uint64_t(std::llround(double(pitch) * frequency / rate * 4294967296.0));
    }
    std::array<double, 2> Next()
    {
        if (!playing) return { 0, 0 };
        const std::uint64_t idx = pos >> 32;
        const double f = double(std::uint32_t(pos)) / 4294967296.0;
        std::array<double, 2> s {};
        for (int c = 0; c < channels; ++c) {
            const double a = data[idx * std::size_t(channels) + std::size_t(c)];
            const double b = idx + 1 < std::uint64_t(frames) ? data[(idx + 1) * std::size_t(channels) + std::size_t(c)]
                : loop                                       ? data[std::size_t(c)]
                                                             : 0.0;
            s[std::size_t(c)] = (a + (b - a) * f) * volume;
        }
        if (channels == 1) s[1] = s[0];
        pos += step;
        const std::uint64_t length = std::uint64_t(frames) << 32;
        if (pos >= length) {
            if (loop)
                pos %= length;
            else
                playing = false;
        }
        return s;
    }
};

struct ReferenceCase {
    const char* name;
    int channels, frequency, frames;
    bool loop;
    float pitch; // times the shared pitch factors below
};

// Renders of odd lengths (history slots split, blocks of 512 split in two, the history wrapped at
// odd offsets), with the pitch and the volume changed before each.
constexpr int RenderLengths[] = { 1, 3, 37, 513, 1030, 5, 700, 2049, 300, 512 };
constexpr float PitchFactors[] = { 1, 1, 0.45f, 2.1f, 5.8f, 0, 0.73f, 1, 1.6f, 1 };
constexpr float Volumes[] = { 0.3f, 0.3f, 0.9f, 0.9f, 0.5f, 0.5f, 1, 0.03f, 0.7f, 1 };

const ReferenceCase ReferenceCases[] = {
    { "mono 44.1 kHz looping", 1, 44100, 3001, true, 1.37f },
    { "mono 44.1 kHz one shot, ending inside a render", 1, 44100, 900, false, 1.37f },
    { "stereo 48 kHz looping", 2, 48000, 1500, true, 0.75f },
    { "stereo 22.05 kHz one shot, ending inside a render", 2, 22050, 600, false, 1.0f },
    { "mono, two frames looping", 1, 48000, 2, true, 1.37f },
    { "mono, one frame looping", 1, 48000, 1, true, 1.37f },
};

std::vector<float> Noise(std::size_t count, std::uint32_t seed)
{
    std::vector<float> s(count);
    std::uint32_t x = seed * 2654435761u + 1;
    for (float& v : s) {
        x = x * 1664525u + 1013904223u;
        v = float(x >> 8) / float(1 << 24) - 0.5f;
    }
    return s;
}

// Plays the given cases at once and checks every output frame and, after each render, each
// voice's history against the sum of the models, within tolerance per sample. Counts the output
// samples the models put above 1 and below -1, which the mixer must clip.
void ExpectMatchesReference(
    std::span<const ReferenceCase> cases, float listener, double tolerance, std::array<int, 2>* clipped = nullptr)
{
    constexpr int Rate = 48000;
    AudioMixer mixer(Rate, 16);
    mixer.SetListenerVolume(listener);
    std::vector<VoiceId> voices;
    std::vector<ReferenceVoice> models;
    std::vector<std::array<std::vector<double>, 2>> heard; // each model's output so far, by channel
    for (const ReferenceCase& c : cases) {
        ReferenceVoice m;
        m.data = Noise(std::size_t(c.frames * c.channels), std::uint32_t(models.size() + 1));
        m.channels = c.channels;
        m.frequency = c.frequency;
        m.frames = c.frames;
        m.loop = c.loop;
        VoiceId v = mixer.CreateVoice();
        mixer.SetClip(v, AudioClip::Create(c.name, c.channels, c.frequency, m.data));
        mixer.SetLoop(v, c.loop);
        mixer.Play(v);
        voices.push_back(v);
        models.push_back(std::move(m));
        heard.emplace_back();
    }
    int at = 0;
    for (std::size_t r = 0; r < std::size(RenderLengths); ++r) {
        for (std::size_t i = 0; i < cases.size(); ++i) {
            mixer.SetPitch(voices[i], cases[i].pitch * PitchFactors[r]);
            mixer.SetVolume(voices[i], Volumes[r]);
            models[i].SetPitch(cases[i].pitch * PitchFactors[r], Rate);
            models[i].volume = Volumes[r];
        }
        auto out = RenderFrames(mixer, RenderLengths[r]);
        for (int k = 0; k < RenderLengths[r]; ++k, ++at) {
            std::array<double, 2> sum {};
            for (std::size_t i = 0; i < models.size(); ++i) {
                auto s = models[i].Next();
                for (int c = 0; c < 2; ++c) {
                    heard[i][std::size_t(c)].push_back(s[std::size_t(c)]);
                    sum[std::size_t(c)] += s[std::size_t(c)];
                }
            }
            for (int c = 0; c < 2; ++c) {
                const double heardSum = sum[std::size_t(c)] * listener;
                if (clipped) {
                    (*clipped)[0] += heardSum > 1.0;
                    (*clipped)[1] += heardSum < -1.0;
                }
                ASSERT_NEAR(out[std::size_t(2 * k + c)], std::clamp(heardSum, -1.0, 1.0), tolerance)
                    << cases[0].name << ": frame " << at << " channel " << c;
            }
        }
        for (std::size_t i = 0; i < cases.size(); ++i) {
            ASSERT_EQ(mixer.IsPlaying(voices[i]), models[i].playing) << cases[i].name << " after frame " << at;
            for (int c = 0; c < 2; ++c) {
                const auto& model = heard[i][std::size_t(c)];
                const std::size_t n = std::min<std::size_t>(model.size(), AudioMixer::HistoryLength);
                std::vector<float> history(n);
                mixer.GetOutputData(voices[i], history, c);
                for (std::size_t k = 0; k < n; ++k)
                    ASSERT_NEAR(history[k], model[model.size() - n + k], tolerance)
                        << cases[i].name << ": history channel " << c << " sample " << k << " after frame " << at;
            }
        }
    }
}

} // namespace

// The mixer's vector loop, its history copy and its edge paths against a plain model, voice by
// voice and all at once. The tolerance is a few times the float rounding of one interpolation
// (about 3e-7 for samples within +-0.5).
TEST(AudioMixer, OutputAndHistoryMatchAPlainModelAcrossPitchAndVolumeChangesAndClipEnds)
{
    for (const ReferenceCase& c : ReferenceCases) {
        SCOPED_TRACE(c.name);
        ExpectMatchesReference(std::span(&c, 1), 1.0f, 1e-6);
    }
    ExpectMatchesReference(ReferenceCases, 0.5f, 5e-6);
    std::array<int, 2> clipped {};
    ExpectMatchesReference(ReferenceCases, 1.0f, 5e-6, &clipped);
    EXPECT_GT(clipped[0], 0); // the loud run clips both ways
    EXPECT_GT(clipped[1], 0);
}

// A recorder of the play gets back what the capture wrote, chunk by chunk: only chunks of the
// target's generation, cut where a one-shot clip ends, and nothing before it asked for copies.
TEST_F(MixerFixture, CaptureCopiesAreWhatWasWrittenIntoTheTarget)
{
    auto clip = AudioClip::CreateSilent("Microphone", 600, 1, 44100);
    mixer.SetCaptureTarget(clip, 7, false);
    auto push = [&](std::uint32_t generation, std::uint64_t start, int frames, float value) {
        CaptureChunk c;
        c.generation = generation;
        c.start = start;
        c.frames = static_cast<std::uint32_t>(frames);
        std::fill(c.samples, c.samples + frames, value);
        ASSERT_TRUE(mixer.CapturePort(0).TryPush(c));
    };
    std::vector<float> out(2 * 64);
    push(7, 0, 100, 0.25f);
    mixer.Render(out.data(), 64);
    CaptureChunk copy;
    EXPECT_FALSE(mixer.TakeCaptureCopy(copy)) << "no copies before they were asked for";

    mixer.KeepCaptureCopies();
    push(7, 100, 400, 0.5f);
    push(6, 500, 100, 0.9f); // an older capture's last chunk: not written, not copied
    push(7, 500, 300, 0.75f); // past the end of the one-shot clip: cut to 100 frames
    mixer.Render(out.data(), 64);
    struct Want {
        std::uint64_t start;
        std::uint32_t frames;
        float value;
    };
    for (const Want& w : { Want { 100, 400, 0.5f }, Want { 500, 100, 0.75f } }) {
        ASSERT_TRUE(mixer.TakeCaptureCopy(copy));
        EXPECT_EQ(copy.generation, 7u);
        EXPECT_EQ(copy.start, w.start);
        EXPECT_EQ(copy.frames, w.frames);
        EXPECT_EQ(copy.samples[0], w.value);
        EXPECT_EQ(copy.samples[w.frames - 1], w.value);
    }
    EXPECT_FALSE(mixer.TakeCaptureCopy(copy));
}
