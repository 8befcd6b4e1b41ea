// Microphone capture into a looping clip: fed files, hung sources, bad feeds and the SDL paths.
#include "platform/audio/Microphone.h"

#include "AudioTestUtil.h"
#include "platform/audio/AudioListener.h"
#include "platform/audio/AudioSystem.h"
#include "platform/log/Log.h"
#include "platform/resources/Resources.h"
#include "support/HungCaptureDevice.h"
#include "support/TempFolder.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <numbers>
#include <thread>

using namespace quill;
using namespace quill::test;
using namespace quilltest;

namespace {

// Every SDL audio device of this program is SDL's file-backed "disk" driver, never a real one.
const bool diskDriver = [] {
    setenv("SDL_AUDIODRIVER", "disk", 1);
    return true;
}();

constexpr float SineHz = 750.0f; // 256 frames at 48 kHz hold exactly four periods
constexpr float SineLevel = 0.5f;
const float ExpectedMeanAbs = SineLevel * 2.0f / std::numbers::pi_v<float>;

std::vector<float> Sine(int frames, int rate)
{
    std::vector<float> s(static_cast<std::size_t>(frames));
    for (int i = 0; i < frames; ++i)
        s[std::size_t(i)] = SineLevel * std::sin(2.0f * std::numbers::pi_v<float> * SineHz * float(i) / float(rate));
    return s;
}

struct MicrophoneFixture : ::testing::Test {
    quilltest::TempFolder dir { "quill-audio" };
    void SetUp() override { AudioSystem::Reset(); }
    void TearDown() override { AudioSystem::Reset(); }

    std::filesystem::path SineFile()
    {
        auto file = dir / "sine.wav";
        WriteFile(file, Wav16(Sine(44100, 44100), 44100));
        return file;
    }
    // The clip played by a looping voice, as a level meter listens to it.
    VoiceId Listen(const AudioClipPtr& clip)
    {
        AudioMixer& mixer = AudioSystem::Mixer();
        VoiceId v = mixer.CreateVoice();
        mixer.SetClip(v, clip);
        mixer.SetLoop(v, true);
        mixer.Play(v);
        return v;
    }
    float Level(VoiceId v)
    {
        std::vector<float> data(256);
        AudioSystem::Mixer().GetOutputData(v, data, 0);
        return MeanAbs(data);
    }
    static bool WaitFor(const std::function<bool()>& condition, double seconds)
    {
        auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (!condition()) {
            if (std::chrono::steady_clock::now() > end) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }
};

} // namespace

TEST_F(MicrophoneFixture, AFedSineGivesItsAveragedLevel)
{
    ASSERT_TRUE(Microphone::FeedFile(SineFile()));
    AudioClipPtr clip = Microphone::Start("", true, 1, 44100);
    ASSERT_TRUE(clip);
    EXPECT_EQ(clip->Name(), "Microphone");
    EXPECT_EQ(clip->Samples(), 44100);
    EXPECT_GT(Microphone::GetPosition(""), 0); // the first buffer is there at once, as a device's
    VoiceId v = Listen(clip);
    for (int frame = 0; frame < 10; ++frame) {
        AudioSystem::Step(0.02f);
        EXPECT_NEAR(Level(v), ExpectedMeanAbs, 0.005f) << "frame " << frame;
    }
}

TEST_F(MicrophoneFixture, WritePositionAdvancesWithTheMixAndWraps)
{
    // One second at 0.2, then half a second at 0.6: the second part lands at the clip's start.
    std::vector<float> steps(44100, 0.2f);
    steps.resize(44100 + 22050, 0.6f);
    WriteFile(dir / "steps.wav", Wav16(steps, 44100));
    ASSERT_TRUE(Microphone::FeedFile(dir / "steps.wav"));
    AudioClipPtr clip = Microphone::Start("", true, 1, 44100);
    EXPECT_EQ(Microphone::GetPosition(""), 512);
    AudioSystem::Step(0.5f);
    EXPECT_EQ(Microphone::GetPosition(""), 512 + 22050);
    AudioSystem::Step(0.5f);
    EXPECT_EQ(Microphone::GetPosition(""), 512); // wrapped round the 1 s clip
    EXPECT_TRUE(Microphone::IsRecording(""));
    AudioSystem::Step(0.2f);
    VoiceId v = Listen(clip);
    AudioSystem::Step(0.01f);
    EXPECT_NEAR(Level(v), 0.6f, 0.001f);

    Microphone::End("");
    EXPECT_FALSE(Microphone::IsRecording(""));
    EXPECT_EQ(Microphone::GetPosition(""), 0);

    // A one-shot capture stops at the end of its clip.
    AudioClipPtr once = Microphone::Start("", false, 1, 44100);
    ASSERT_NE(once, clip); // every start makes a fresh clip
    EXPECT_EQ(Microphone::GetPosition(""), 512);
    AudioSystem::Step(1.5f);
    EXPECT_EQ(Microphone::GetPosition(""), 44100);
    EXPECT_FALSE(Microphone::IsRecording(""));
    VoiceId w = Listen(once);
    AudioSystem::Step(0.01f);
    EXPECT_NEAR(Level(w), 0.2f, 0.001f); // its start was not overwritten
}

TEST_F(MicrophoneFixture, ABackendThatNeverDeliversLeavesThePositionAtZero)
{
    Microphone::SetSource(std::make_unique<HungCaptureDevice>());
    EXPECT_EQ(Microphone::Devices().front(), "hung");
    AudioClipPtr clip = Microphone::Start("", true, 1, 44100);
    ASSERT_TRUE(clip);
    AudioSystem::Step(0.5f);
    EXPECT_EQ(Microphone::GetPosition(""), 0);
}

TEST_F(MicrophoneFixture, BadFeedsAndBadArgumentsGiveOneErrorLine)
{
    LogCapture log;
    WriteFile(dir / "broken.wav", { 'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E' });
    EXPECT_FALSE(Microphone::FeedFile(dir / "broken.wav"));
    EXPECT_FALSE(Microphone::FeedFile(dir / "absent.wav"));
    EXPECT_FALSE(Microphone::FeedingFile());
    EXPECT_FALSE(Microphone::Start("", true, 0, 44100));
    EXPECT_FALSE(Microphone::Start("", true, 1, 10));
    auto errors = log.Errors();
    ASSERT_EQ(errors.size(), 4u);
    EXPECT_NE(errors[0].find("broken.wav"), std::string::npos) << errors[0];
    EXPECT_NE(errors[0].find("no format chunk at byte 12"), std::string::npos) << errors[0];
    EXPECT_NE(errors[1].find("absent.wav"), std::string::npos) << errors[1];

    // A good feed stays in effect after a bad one.
    ASSERT_TRUE(Microphone::FeedFile(SineFile()));
    EXPECT_FALSE(Microphone::FeedFile(dir / "broken.wav"));
    EXPECT_EQ(Microphone::Devices().front(), "file:sine");
}

// The app's own clips are Ogg Vorbis: a spoken phrase of them feeds a scan as a recording does,
// and a broken one is refused with its name.
TEST_F(MicrophoneFixture, AnOggClipFeedsAsAWavDoes)
{
    ASSERT_TRUE(Microphone::FeedFile(std::string(QUILL_SOURCE_ASSETS) + "/sound/phrase_0.ogg"));
    AudioClipPtr clip = Microphone::Start("", true, 2, 44100);
    ASSERT_TRUE(clip);
    VoiceId v = Listen(clip);
    float loudest = 0;
    for (int frame = 0; frame < 50; ++frame) {
        AudioSystem::Step(0.02f);
        loudest = std::max(loudest, Level(v));
    }
    EXPECT_GT(loudest, 0.01f);
    Microphone::End("");

    LogCapture log;
    WriteFile(dir / "broken.ogg", { 'O', 'g', 'g', 'S', 0, 2, 0, 0 });
    EXPECT_FALSE(Microphone::FeedFile(dir / "broken.ogg"));
    auto errors = log.Errors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("broken.ogg"), std::string::npos) << errors[0];
}

// A file may declare a rate as low as 1 Hz: 100,000 frames of it last 100,000 s at the capture
// rate, which the feed works out as it plays instead of up front (17 GB of samples).
TEST_F(MicrophoneFixture, AFileAtOneHertzFeedsWithoutResamplingItAllUpFront)
{
    WriteFile(dir / "slow.wav", Wav16(std::vector<float>(100000, 0.5f), 1));
    ASSERT_TRUE(Microphone::FeedFile(dir / "slow.wav"));
    AudioClipPtr clip = Microphone::Start("", true, 1, 44100);
    ASSERT_TRUE(clip);
    VoiceId v = Listen(clip);
    AudioSystem::Step(0.5f);
    EXPECT_EQ(Microphone::GetPosition(""), 512 + 22050);
    EXPECT_NEAR(Level(v), 0.5f, 0.001f);
}

TEST_F(MicrophoneFixture, ARecordingGoesThroughTheRealSdlCapturePath)
{
    // SDL's disk driver reads capture input from a raw file in the device's format (float, mono).
    auto raw = dir / "capture.raw";
    auto sine = Sine(44100, 44100);
    std::vector<std::uint8_t> bytes(sine.size() * sizeof(float));
    std::memcpy(bytes.data(), sine.data(), bytes.size());
    WriteFile(raw, bytes);
    setenv("SDL_DISKAUDIOFILEIN", raw.c_str(), 1);

    AudioClipPtr clip = Microphone::Start("", true, 1, 44100);
    ASSERT_TRUE(clip);
    ASSERT_TRUE(WaitFor([] { return Microphone::GetPosition("") >= 4410; }, 5.0)) << "no capture within 5 s";
    VoiceId v = Listen(clip);
    AudioSystem::Step(0.05f);
    EXPECT_NEAR(Level(v), ExpectedMeanAbs, 0.01f);

    // Stopping and starting again never waits on the device, and restarts the position.
    Microphone::End("");
    AudioClipPtr again = Microphone::Start("", true, 1, 44100);
    EXPECT_LT(Microphone::GetPosition(""), 4410);
    EXPECT_TRUE(WaitFor([] { return Microphone::GetPosition("") > 0; }, 5.0));

    // A fed file takes over the running capture, and "mic off" hands it back to the device.
    ASSERT_TRUE(Microphone::FeedFile(SineFile()));
    EXPECT_EQ(Microphone::GetPosition(""), 512);
    Microphone::FeedOff();
    EXPECT_FALSE(Microphone::FeedingFile());
    EXPECT_TRUE(WaitFor([] { return Microphone::GetPosition("") > 0; }, 5.0));
    unsetenv("SDL_DISKAUDIOFILEIN");
}

TEST_F(MicrophoneFixture, SteppingRendersWholeFramesAndLogsWhatPlayed)
{
    AudioMixer& mixer = AudioSystem::Mixer();
    mixer.SetPlayLogging(true);
    AudioSystem::Step(0.7f);
    EXPECT_EQ(AudioSystem::LastStepOutput().size(), std::size_t(33600 * 2));
    EXPECT_EQ(mixer.RenderedFrames(), 33600u);
    for (int i = 0; i < 3; ++i)
        AudioSystem::Step(1.0f / 60.0f);
    EXPECT_EQ(mixer.RenderedFrames(), 33600u + 2400u);

    VoiceId v = mixer.CreateVoice();
    mixer.SetClip(v, ConstantClip("bell", 4800, 0.5f));
    mixer.SetVolume(v, 0.3f);
    mixer.SetPitch(v, 1.5f);
    mixer.Play(v);
    ASSERT_EQ(mixer.PlayLog().size(), 1u);
    const PlayRecord& r = mixer.PlayLog()[0];
    EXPECT_EQ(r.clip, "bell");
    EXPECT_DOUBLE_EQ(r.time, 0.75);
    EXPECT_FLOAT_EQ(r.pitch, 1.5f);
    EXPECT_FLOAT_EQ(r.volume, 0.3f);

    AudioListener::SetVolume(0.0f);
    AudioSystem::Step(0.05f);
    for (float s : AudioSystem::LastStepOutput())
        ASSERT_EQ(s, 0.0f);
    AudioListener::SetVolume(1.0f);
    AudioSystem::Step(0.05f);
    EXPECT_FLOAT_EQ(AudioSystem::LastStepOutput()[0], 0.15f);
    AudioSystem::Step(0.01f);
    EXPECT_FALSE(mixer.IsPlaying(v)); // 0.1 s clip at pitch 1.5 lasts 1/15 s
}

TEST_F(MicrophoneFixture, TheDeviceCallbackPullsTheMix)
{
    auto out = dir / "out.raw";
    setenv("SDL_DISKAUDIOFILE", out.c_str(), 1);
    ASSERT_TRUE(AudioSystem::StartDevice());
    EXPECT_NEAR(AudioSystem::DeviceLatencyMs(), AudioSystem::DeviceBufferFrames / 48.0, 1e-9);
    AudioMixer& mixer = AudioSystem::Mixer();
    EXPECT_TRUE(mixer.DeviceDriven());
    VoiceId v = mixer.CreateVoice();
    mixer.SetClip(v, ConstantClip("tone", 2400, 0.5f));
    mixer.Play(v);
    AudioSystem::Step(1.0f); // ignored while the device pulls
    EXPECT_TRUE(WaitFor([&] { return !mixer.IsPlaying(v); }, 5.0)) << "the device never finished the clip";
    AudioSystem::StopDevice();
    EXPECT_FALSE(mixer.DeviceDriven());
    unsetenv("SDL_DISKAUDIOFILE");

    auto bytes = Resources::ReadFile(out);
    ASSERT_TRUE(bytes);
    std::vector<float> written(bytes->size() / sizeof(float));
    std::memcpy(written.data(), bytes->data(), written.size() * sizeof(float));
    int loud = 0;
    for (float s : written)
        loud += s == 0.5f;
    EXPECT_EQ(loud, 2400 * 2);
}
