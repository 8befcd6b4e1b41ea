// The mixer: pitch, interpolation, loops, volume and mute, the listener, output history, voice reuse.
#include "platform/audio/AudioMixer.h"

#include "AudioTestUtil.h"
#include "platform/log/Log.h"

#include <atomic>
#include <gtest/gtest.h>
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
    std::atomic<bool> stop { false };
    std::atomic<int> blocks { 0 };
    std::thread device([&] {
        std::vector<float> out(512 * 2);
        while (!stop.load()) {
            mixer.Render(out.data(), 512);
            for (float s : out)
                ASSERT_TRUE(s >= -1.0f && s <= 1.0f);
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
    SUCCEED();
}
