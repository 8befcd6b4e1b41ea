// Audio sources on scene objects: play on wake, switch-off, the clock, fields from scene files.
#include "platform/audio/AudioSource.h"

#include "AudioTestUtil.h"
#include "platform/audio/AudioSystem.h"
#include "platform/audio/ClipDecoder.h"
#include "platform/log/Log.h"
#include "platform/resources/Resources.h"
#include "platform/scene/Engine.h"
#include "platform/scene/SceneFile.h"
#include "support/OggVorbisWriter.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

using namespace quill;
using namespace quill::test;
using namespace quilltest;

namespace {

// The tests drive audio sources through scene objects, with the fixture's engine as the clock. The
// audio system and the resource root are global, so SetUp resets both before each test and then
// ties audio stepping to this engine. From there a test builds objects in code or loads them from
// a scene file, advances time with RunFrames, and reads the result from the source, its clip or
// the mixer.
struct SourceFixture : ::testing::Test {
    void SetUp() override
    {
        AudioSystem::Reset();
        Resources::SetRoot(QUILL_SOURCE_ASSETS);
        AudioSystem::StepWithEngine(engine);
    }
    // Runs while the engine member still exists, since the fixture's members are destroyed only
    // after TearDown.
    void TearDown() override { AudioSystem::Reset(); }
    Engine engine;
};

} // namespace

TEST_F(SourceFixture, PlaysOnWakeWhenEnabledAndStopsWhenSwitchedOff)
{
    auto& object = engine.CreateObject("Speaker");
    // Switched off before the component is added, so the clip and loop flag are in place when the
    // object first wakes.
    object.SetActive(false);
    auto& source = object.AddComponent<AudioSource>();
    source.SetClip(ConstantClip("hum", 48000, 0.5f));
    source.SetLoop(true);
    EXPECT_FALSE(source.IsPlaying());
    object.SetActive(true);
    EXPECT_TRUE(source.IsPlaying());
    // 0.03 s is 1440 frames at 48 kHz, more than enough to fill the 128-sample window read below.
    engine.RunFrames(3, 0.01f);
    std::vector<float> out(128);
    source.GetOutputData(out, 0);
    EXPECT_FLOAT_EQ(out[127], 0.5f);

    object.SetActive(false);
    EXPECT_FALSE(source.IsPlaying());
    source.SetPlayOnAwake(false);
    object.SetActive(true);
    EXPECT_FALSE(source.IsPlaying());
    // Playing again matters for the next step: the object is then destroyed while its source is in
    // use.
    source.Play();
    EXPECT_TRUE(source.IsPlaying());

    // Destroyed at the end of the frame: its voice goes back to the mixer.
    engine.Destroy(&object);
    engine.RunFrames(1, 0.01f);
    // Nothing taken here is given back, so a voice still held by the destroyed source would leave
    // the mixer one short.
    for (int i = 0; i < 256; ++i) {
        EXPECT_TRUE(AudioSystem::Mixer().CreateVoice()) << "voice " << i << " still taken";
    }
}

TEST_F(SourceFixture, TheEngineClockDecidesWhenAClipEnds)
{
    auto& object = engine.CreateObject("Speaker");
    auto& source = object.AddComponent<AudioSource>();
    source.SetPlayOnAwake(false);
    source.SetClip(ConstantClip("beep", 4800, 0.5f)); // 0.1 s
    source.SetPitch(2.0f);
    source.Play();
    // Each step of 0.0125 s is 600 output frames and uses up 1200 clip frames at pitch 2, so four
    // steps consume all 4800.
    engine.RunFrames(4, 0.0125f); // 0.05 s: exactly the clip's length at pitch 2
    EXPECT_FALSE(source.IsPlaying());
    source.Play();
    // Three steps consume 3600 of the 4800 frames, which also shows that Play started over from
    // the beginning.
    engine.RunFrames(3, 0.0125f);
    EXPECT_TRUE(source.IsPlaying());
}

TEST_F(SourceFixture, SceneFilesSetTheFieldsAndNameABadClip)
{
    quilltest::TempFolder dir("quill-audio");
    WriteText(dir / "ok.json", R"({ "objects": [ { "name": "Click", "components": [
        { "type": "AudioSource", "clip": "sound/click", "volume": 0.5, "pitch": 1.25, "loop": true, "mute": true, "playOnAwake": false } ] } ] })");
    LoadResult ok = engine.LoadSceneFile(dir / "ok.json");
    ASSERT_TRUE(ok) << ok.error;
    auto* source = engine.Find("Click")->GetComponent<AudioSource>();
    ASSERT_TRUE(source->Clip());
    EXPECT_EQ(source->Clip()->Name(), "click");
    EXPECT_EQ(source->Clip(), AudioClip::Load("sound/click")); // one clip per resource path
    EXPECT_FLOAT_EQ(source->Volume(), 0.5f);
    EXPECT_FLOAT_EQ(source->Pitch(), 1.25f);
    EXPECT_TRUE(source->Loop());
    EXPECT_TRUE(source->Mute());
    EXPECT_FALSE(source->PlayOnAwake());
    EXPECT_FALSE(source->IsPlaying());
    // The dump has to hold the resource path, not the clip's shorter name "click", or the scene
    // could not be loaded from it again.
    EXPECT_NE(SceneFile::Dump(engine.Roots()).find("\"sound/click\""), std::string::npos);

    // Created after the good load, so it counts only what the bad one logs.
    LogCapture log;
    WriteText(dir / "bad.json", R"({ "objects": [ { "name": "Click", "components": [
        { "type": "AudioSource", "clip": "sound/nothing" } ] } ] })");
    LoadResult bad = engine.LoadSceneFile(dir / "bad.json");
    EXPECT_FALSE(bad);
    // The clip field stands on the second line of the JSON text, after the break inside the raw
    // string.
    EXPECT_NE(bad.error.find("bad.json:2"), std::string::npos) << bad.error;
    EXPECT_NE(bad.error.find("AudioSource.clip"), std::string::npos) << bad.error;
    EXPECT_NE(bad.error.find("sound/nothing"), std::string::npos) << bad.error;
    EXPECT_LE(log.Errors().size(), 1u); // at most the loader's own line
}

TEST_F(SourceFixture, ASceneLoadOnlyChecksItsClipsAndTheWorkerDecodesThemAfterItsFirstFrame)
{
    quilltest::TempFolder dir("quill-audio-late");
    std::filesystem::create_directories(dir / "assets" / "sound");
    WriteFile(dir / "assets" / "sound" / "hum.ogg", OggVorbis(std::vector<float>(22050, 0.25f), 1, 22050));
    // Makes "sound/hum" resolve to the file just generated.
    Resources::SetRoot(dir / "assets");
    WriteText(dir / "scene.json", R"({ "objects": [ { "name": "Hum", "components": [
        { "type": "AudioSource", "clip": "sound/hum", "playOnAwake": false } ] } ] })");
    LoadResult ok = engine.LoadSceneFile(dir / "scene.json");
    ASSERT_TRUE(ok) << ok.error;
    AudioClipPtr clip = engine.Find("Hum")->GetComponent<AudioSource>()->Clip();
    ASSERT_TRUE(clip);
    // The length is known before decoding: one second of mono at 22050 Hz.
    EXPECT_EQ(clip->Samples(), 22050);
    EXPECT_FALSE(clip->SamplesReady()); // the load and the first frame do not wait for them
    engine.RunFrames(2, 0.01f);
    ClipDecoder::WaitIdle();
    EXPECT_TRUE(clip->SamplesReady()); // nothing played it: the worker decoded it
    Resources::SetRoot(QUILL_SOURCE_ASSETS);
}

// The clip of a source on a screen not shown yet holds no samples until the screen shows.
TEST_F(SourceFixture, AClipOfAnObjectNotShownDecodesWhenTheObjectIsSwitchedOn)
{
    quilltest::TempFolder dir("quill-audio-hidden");
    std::filesystem::create_directories(dir / "assets" / "sound");
    WriteFile(dir / "assets" / "sound" / "hum.ogg", OggVorbis(std::vector<float>(22050, 0.25f), 1, 22050));
    Resources::SetRoot(dir / "assets");
    WriteText(dir / "scene.json", R"({ "objects": [ { "name": "Hum", "active": false, "components": [
        { "type": "AudioSource", "clip": "sound/hum", "playOnAwake": false } ] } ] })");
    LoadResult ok = engine.LoadSceneFile(dir / "scene.json");
    ASSERT_TRUE(ok) << ok.error;
    // The object is inactive, so the lookup has to include inactive ones.
    SceneObject* hum = engine.FindIncludingInactive("Hum");
    AudioClipPtr clip = hum->GetComponent<AudioSource>()->Clip();
    // The same two frames and wait are enough to decode an active object's clip in the test above,
    // so here only the inactive state holds it back.
    engine.RunFrames(2, 0.01f);
    ClipDecoder::WaitIdle();
    EXPECT_FALSE(clip->SamplesReady());
    // No frame runs after this and playOnAwake is false, so switching the object on must itself
    // request the decode.
    hum->SetActive(true);
    ClipDecoder::WaitIdle();
    EXPECT_TRUE(clip->SamplesReady());
    Resources::SetRoot(QUILL_SOURCE_ASSETS);
}
