// The microphone meter: levels of fed sounds, the wait for a first sample, and its give-up.
#include "play/MicrophoneInput.h"

#include "platform/audio/AudioSystem.h"
#include "platform/audio/Microphone.h"
#include "platform/audio/WavLoader.h"
#include "platform/log/Log.h"
#include "platform/scene/Engine.h"
#include "support/HungCaptureDevice.h"
#include "support/TempFolder.h"
#include "support/WavWriter.h"

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <numbers>
#include <unistd.h>

using namespace quill;

namespace {

// Should a test reach SDL, it gets the silent "dummy" driver, never a real microphone.
const bool dummyDriver = [] {
    // The last argument replaces a value already set in the environment. The lambda initialises a
    // namespace-scope constant, so it runs before any test body.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    return true;
}();

// Delivers a steady level once it has been pumped a number of times, as a slow microphone.
struct LateDevice : CaptureSource {
    // pumpsBefore is the number of pumps that pass without a sample.
    explicit LateDevice(int pumpsBefore)
        : CaptureSource(1)
        , before(pumpsBefore)
    {
    }
    std::string Name() const override { return "late"; }
    bool Begin(AudioMixer& mixer, std::uint32_t session, int) override
    {
        // Opening succeeds at once although no sample has come yet, which is the state in which
        // the meter has to wait.
        Open(mixer, session);
        return true;
    }
    void Finish() override { Close(); }
    void Pump(int outputFrames, int) override
    {
        // The count is compared before it grows: with before at 20, pumps 1 to 20 return empty and
        // the 21st delivers the first samples.
        if (pumps++ < before) return;
        std::vector<float> level(std::size_t(outputFrames), 0.5f);
        Deliver(level.data(), outputFrames);
    }
    int before;
    int pumps = 0;
};

// A meter on an object with its own audio source, driven by engine frames. The audio state is
// shared by the whole process, so it is reset before each test and again in TearDown, while the
// engine member still exists. Play on awake is off, so a playing source means that the meter
// started it.
struct MeterFixture : ::testing::Test {
    quilltest::TempFolder folder { "quill-mic" };
    Engine engine;
    MicrophoneInput* meter = nullptr;
    void SetUp() override
    {
        AudioSystem::Reset();
        AudioSystem::StepWithEngine(engine);
        auto& object = engine.CreateObject("Microphone");
        object.AddComponent<AudioSource>().SetPlayOnAwake(false);
        meter = &object.AddComponent<MicrophoneInput>();
    }
    void TearDown() override { AudioSystem::Reset(); }
    // A 16-bit mono WAV file of the samples.
    std::filesystem::path WriteWav(const std::string& name, const std::vector<float>& samples, int rate)
    {
        auto file = folder / (name + ".wav");
        quilltest::WriteFile(file, quilltest::Wav16(samples, std::uint32_t(rate)));
        return file;
    }
    // Frames of 1/60 s; the highest loudness seen.
    float Run(float seconds)
    {
        // The time is rounded to whole frames, so 0.2 s gives 12 and a sixtieth gives 1, whatever
        // the float error. The maximum starts at 0, so a result of 0 means that no frame read
        // above silence.
        float max = 0;
        for (int i = 0; i < int(std::lround(seconds * 60)); ++i) {
            engine.Frame(1.0f / 60.0f);
            max = std::max(max, meter->loudness.Value());
        }
        return max;
    }
};

} // namespace

TEST_F(MeterFixture, ASineGivesTheSumOfAbsoluteValuesOver256TimesSensitivity)
{
    // One second at 44100 Hz holds 750 whole periods, so the sound can repeat without a jump at
    // the seam.
    std::vector<float> sine(44100);
    for (int i = 0; i < 44100; ++i)
        sine[std::size_t(i)] = 0.5f * std::sin(2 * std::numbers::pi_v<float> * 750.0f * float(i) / 44100.0f);
    ASSERT_TRUE(Microphone::FeedFile(WriteWav("sine", sine, 44100)));
    meter->Record();
    ASSERT_TRUE(meter->isRecord);
    ASSERT_TRUE(meter->audio);
    EXPECT_TRUE(meter->audio->Loop());
    EXPECT_EQ(meter->audio->Clip()->Samples(), 44100);
    Run(0.2f);

    // The expected value is worked out here from the source's own output: the mean of 256 absolute
    // samples. No frame runs in between, so the meter reads the same window.
    std::vector<float> out(256);
    meter->audio->GetOutputData(out, 0);
    float sum = 0;
    for (float s : out)
        sum += std::fabs(s);
    EXPECT_FLOAT_EQ(meter->GetAveragedVolume(), sum / 256.0f); // the window the next frame reads
    // The mean of an absolute sine is 2/pi, about 0.637. With amplitude 0.5 and sensitivity 100
    // that makes about 31.8.
    EXPECT_NEAR(meter->loudness.Value(), 0.5f * 2 / std::numbers::pi_v<float> * 100, 0.5f);

    // One frame is enough for the new factor to show: about 15.9, half of the value before.
    meter->sensitivity = 50;
    Run(1.0f / 60);
    EXPECT_NEAR(meter->loudness.Value(), 0.5f * 2 / std::numbers::pi_v<float> * 50, 0.25f);

    meter->StopRecord();
    float held = meter->loudness.Value();
    // The silent feed would pull the reading down if the meter still updated, so an unchanged
    // value proves that it stopped.
    Microphone::FeedFile(WriteWav("quiet", std::vector<float>(4410, 0.0f), 44100));
    Run(0.2f);
    EXPECT_EQ(meter->loudness.Value(), held); // no updates once stopped
}

// The microphone is open only while a scan records: the release and switching the meter off
// close it, each press opens a fresh capture, and what it hears is measured, never played.
TEST_F(MeterFixture, TheCaptureIsMeasuredUnheardAndClosedOnReleaseAndSwitchOff)
{
    ASSERT_TRUE(Microphone::FeedFile(std::string(QUILL_TEST_DATA) + "/audio/voice.wav"));
    meter->Record();
    ASSERT_TRUE(meter->isRecord);
    EXPECT_EQ(meter->audio->Output(), AudioOutput::Silent);
    EXPECT_GT(Run(1.0f), 0.5f); // the level reads as before
    EXPECT_TRUE(Microphone::IsRecording(""));
    std::vector<float> heard(4096);
    AudioSystem::Mixer().Render(heard.data(), 2048);
    for (float s : heard)
        ASSERT_EQ(s, 0.0f);

    meter->StopRecord();
    EXPECT_FALSE(Microphone::IsRecording(""));
    EXPECT_FALSE(meter->audio->IsPlaying());
    const AudioClipPtr first = meter->audio->Clip();
    meter->Record();
    EXPECT_TRUE(Microphone::IsRecording(""));
    EXPECT_NE(meter->audio->Clip(), first);

    meter->Object().SetActive(false);
    EXPECT_FALSE(Microphone::IsRecording(""));
    EXPECT_FALSE(meter->isRecord);
}

TEST_F(MeterFixture, ARecordedVoiceRisesAboveTheThresholdAndSilenceStaysBelow)
{
    ASSERT_TRUE(Microphone::FeedFile(std::string(QUILL_TEST_DATA) + "/audio/voice.wav"));
    meter->Record();
    ASSERT_TRUE(meter->isRecord);
    // Run returns a maximum: one loud frame is enough here, whereas the checks for silence below
    // need each frame to stay under 0.5.
    float voiceMax = Run(2.3f);
    EXPECT_GT(voiceMax, 0.5f);
    Run(0.3f); // past the end of the recording the feed is silent
    float afterMax = Run(0.5f);
    EXPECT_LT(afterMax, 0.5f);

    ASSERT_TRUE(Microphone::FeedFile(WriteWav("silence", std::vector<float>(44100, 0.0f), 44100)));
    meter->Record();
    EXPECT_LT(Run(1.5f), 0.5f);
}

TEST_F(MeterFixture, AMicrophoneThatNeverDeliversKeepsFramesComingAndGivesUpAfterItsBound)
{
    Microphone::SetSource(std::make_unique<quilltest::HungCaptureDevice>());
    // A value other than zero is planted first, so the zero after Record shows that Record cleared
    // it.
    meter->loudness = 7.0f;
    LogCapture log;
    auto began = std::chrono::steady_clock::now();
    meter->Record();
    // The time spent in Record itself is the first candidate for the longest step, so blocking
    // there would fail the 50 ms limit just as a slow frame would.
    auto longest = std::chrono::steady_clock::now() - began;
    EXPECT_TRUE(meter->isRecord); // on, waiting
    EXPECT_EQ(meter->loudness.Value(), 0.0f); // a hold meanwhile reads as silent
    int frames = 0;
    // The cap of 120 frames ends the loop even if the meter never gives up; the checks below then
    // fail instead of the test hanging.
    while (meter->isRecord && frames < 120) {
        auto start = std::chrono::steady_clock::now();
        engine.Frame(1.0f / 60.0f);
        longest = std::max(longest, std::chrono::steady_clock::now() - start);
        ++frames;
        if (meter->isRecord) {
            EXPECT_TRUE(log.Errors().empty()) << "gave up early, frame " << frames;
        }
    }
    EXPECT_LT(longest, std::chrono::milliseconds(50));
    EXPECT_FALSE(meter->isRecord);
    EXPECT_GE(frames, 59); // 1 s of real time in frames of 1/60 s, give or take rounding
    EXPECT_LE(frames, 61);
    EXPECT_EQ(meter->loudness.Value(), 0.0f); // the hold then fails like a silent one
    ASSERT_EQ(log.Errors().size(), 1u);
    EXPECT_NE(log.Errors()[0].find("within 1 s"), std::string::npos);
    // More frames after the give-up may not bring the error again or move the reading.
    Run(0.1f);
    EXPECT_EQ(meter->loudness.Value(), 0.0f);
    EXPECT_EQ(log.Errors().size(), 1u);
}

TEST_F(MeterFixture, ALateFirstSampleStartsTheMeterOnTheFrameThatSeesIt)
{
    auto late = std::make_unique<LateDevice>(20);
    // The plain pointer is taken before the source is handed over, because the unique_ptr is empty
    // after the move.
    LateDevice* device = late.get();
    Microphone::SetSource(std::move(late));
    LogCapture log;
    meter->Record();
    EXPECT_TRUE(meter->isRecord);
    EXPECT_FALSE(meter->audio->IsPlaying());
    // Twelve frames of waiting: the reading stays at 0 and the source is not started on an empty
    // recording.
    EXPECT_EQ(Run(0.2f), 0.0f);
    EXPECT_FALSE(meter->audio->IsPlaying());
    Run(0.5f);
    EXPECT_GT(device->pumps, 20);
    EXPECT_TRUE(meter->audio->IsPlaying());
    EXPECT_NEAR(meter->loudness.Value(), 50.0f, 1.0f); // 0.5 times sensitivity 100
    EXPECT_TRUE(log.Errors().empty());
}

TEST_F(MeterFixture, AReleaseWhileWaitingDropsTheWaitWithoutAnError)
{
    Microphone::SetSource(std::make_unique<quilltest::HungCaptureDevice>());
    LogCapture log;
    meter->Record();
    Run(0.2f);
    meter->isRecord = false; // as the play screen does on release
    // This runs well past the 1 s bound, so a wait left behind by the release would have logged
    // its error by now.
    Run(1.5f);
    EXPECT_FALSE(meter->isRecord);
    EXPECT_TRUE(log.Errors().empty());
}

TEST_F(MeterFixture, WithoutAnAudioSourceRecordSaysSoAndStaysOff)
{
    // A second object without an audio source, so the fixture's meter cannot help. Record has to
    // refuse with a message, and the volume has to read as 0 with nothing to sample.
    auto& bare = engine.CreateObject("Bare");
    auto& lone = bare.AddComponent<MicrophoneInput>();
    LogCapture log;
    lone.Record();
    EXPECT_FALSE(lone.isRecord);
    EXPECT_EQ(lone.GetAveragedVolume(), 0.0f);
    EXPECT_EQ(log.Count("has no audio source"), 1);
}
