// The sound pool: the click, stopping and destroying players, stored mute and volume, missing sounds.
#include "foundation/VSound.h"

#include "platform/audio/AudioSystem.h"
#include "platform/log/Log.h"
#include "platform/prefs/PrefsStore.h"
#include "platform/resources/Resources.h"
#include "platform/scene/Engine.h"

#include <gtest/gtest.h>

using namespace quill;

namespace {

// Sounds are played through the static pool, and the tests then look at its two maps, at the
// players in the scene and at the mixer's log. The maps, one keyed by clip and one by name, are
// static and outlive a test, so the fixture empties them on both sides. Playback and destruction
// move on with engine frames, which is why many checks follow a short run. Generated tones hold a
// constant 0.5, so an output sample directly shows the volume applied.
AudioClipPtr Tone(const std::string& name, float seconds = 1.0f)
{
    return AudioClip::Create(name, 1, 48000, std::vector<float>(std::size_t(seconds * 48000), 0.5f));
}

// The engine is a member, so it is still alive during TearDown: the maps are emptied before the
// players they refer to go away with it.
struct VSoundFixture : ::testing::Test {
    Engine engine;
    void SetUp() override
    {
        AudioSystem::Reset();
        AudioSystem::StepWithEngine(engine);
        // PlaysOf counts from this log, so logging has to be on before a test plays anything.
        AudioSystem::Mixer().SetPlayLogging(true);
        Resources::SetRoot(QUILL_SOURCE_ASSETS);
        PrefsStore::Use(nullptr);
        VSound::clips.clear();
        VSound::clipsName.clear();
    }
    void TearDown() override
    {
        VSound::clips.clear();
        VSound::clipsName.clear();
        AudioSystem::Reset();
    }
    int Players() { return int(engine.FindObjectsOfType<VSound>(true).size()); }
    // Counts starts, not players: one player restarted once counts as 2.
    int PlaysOf(const std::string& clip)
    {
        int n = 0;
        for (auto& r : AudioSystem::Mixer().PlayLog())
            n += r.clip == clip;
        return n;
    }
};

} // namespace

TEST_F(VSoundFixture, TapPlaysTheClickFromTheAssetsAndRestartsIt)
{
    VSound::Tap();
    // One 5 ms frame separates the taps, which puts the second start at 0.005 s in the log.
    engine.RunFrames(1, 0.005f);
    VSound::Tap();
    EXPECT_EQ(Players(), 1);
    EXPECT_EQ(VSound::clips.size(), 1u);
    auto* click = engine.Find("click");
    ASSERT_NE(click, nullptr);
    EXPECT_EQ(click->Parent(), nullptr); // at the scene root
    VSound* player = click->GetComponent<VSound>();
    EXPECT_EQ(VSound::clipsName.at("click").Get(), player);
    EXPECT_TRUE(player->source->IsPlaying());
    // A source that played on awake could start by itself, apart from the pool's own call.
    EXPECT_FALSE(player->source->PlayOnAwake());
    // Fatal on a mismatch, because the next line reads the second log entry.
    ASSERT_EQ(PlaysOf("click"), 2);
    EXPECT_DOUBLE_EQ(AudioSystem::Mixer().PlayLog()[1].time, 0.005);
}

TEST_F(VSoundFixture, StopAllSoundsSparesTheClick)
{
    AudioClipPtr board = Tone("cow");
    VSound::Tap();
    VSound::Play(board);
    engine.RunFrames(1, 0.01f);
    VSound::StopAllSounds();
    EXPECT_TRUE(VSound::clipsName.at("click")->source->IsPlaying());
    EXPECT_FALSE(VSound::clips.at(board)->source->IsPlaying());
}

TEST_F(VSoundFixture, DestroyAllSoundsLeavesTheClickAndALaterPlayBuildsAFreshPlayer)
{
    AudioClipPtr board = Tone("cow");
    VSound::Tap();
    VSound::Play(board);
    // The handle is kept outside the map, so that it can be seen to turn false once the player is
    // destroyed.
    Handle<VSound> first = VSound::clips.at(board);
    VSound::DestroyAllSounds();
    EXPECT_EQ(VSound::clips.size(), 2u); // gone only at the end of the frame
    engine.RunFrames(1);
    EXPECT_EQ(VSound::clips.size(), 1u);
    EXPECT_FALSE(first);
    EXPECT_FALSE(VSound::clipsName.contains("cow"));
    EXPECT_NE(engine.Find("click"), nullptr);

    VSound::Play(board);
    ASSERT_TRUE(VSound::clips.contains(board));
    EXPECT_TRUE(VSound::clips.at(board)->source->IsPlaying());
    // The click's player, which was spared, and the new one for the board clip.
    EXPECT_EQ(Players(), 2);
}

TEST_F(VSoundFixture, StoredMuteAndVolume)
{
    PrefsStore::SetInt("soundmute", 2);
    EXPECT_FALSE(VSound::mute()); // only 1 reads as muted
    EXPECT_FLOAT_EQ(VSound::volume(), 1.0f);

    // Before any player: only the keys change; players made later take them.
    VSound::mute(true);
    VSound::volume(0.25f);
    EXPECT_EQ(PrefsStore::GetInt("soundmute"), 1);
    EXPECT_FLOAT_EQ(PrefsStore::GetFloat("soundvolume"), 0.25f);
    VSound* player = VSound::New(Tone("cow"));
    EXPECT_TRUE(player->source->Mute());
    EXPECT_FLOAT_EQ(player->source->Volume(), 0.25f);
    EXPECT_FALSE(player->source->IsPlaying()); // New plays nothing

    // With a player alive, the setters change its source at once as well as the stored keys.
    VSound::mute(false);
    VSound::volume(0.5f);
    EXPECT_FALSE(player->source->Mute());
    EXPECT_FLOAT_EQ(player->source->Volume(), 0.5f);
    EXPECT_EQ(PrefsStore::GetInt("soundmute"), 0);

    // What is heard follows the stored volume.
    player->play();
    engine.RunFrames(1, 0.01f);
    std::vector<float> out(16);
    player->source->GetOutputData(out, 0);
    // The tone's 0.5 times the volume of 0.5 gives 0.25.
    EXPECT_FLOAT_EQ(out[15], 0.25f);
}

TEST_F(VSoundFixture, TwoClipsOfOneNameShareTheNameEntryOfTheFirst)
{
    AudioClipPtr a = Tone("moo"), b = Tone("moo");
    VSound* first = VSound::New(a);
    VSound* second = VSound::New(b);
    EXPECT_NE(first, second);
    // Players are kept per clip object, so two clips of one name get an entry each, while the name
    // map holds just the first.
    EXPECT_EQ(VSound::clips.size(), 2u);
    EXPECT_EQ(VSound::clipsName.at("moo").Get(), first);
    VSound::Play("moo");
    EXPECT_TRUE(first->source->IsPlaying());
    EXPECT_FALSE(second->source->IsPlaying());

    // The name entry is removed by name, even though it points to the other player. The first
    // stays reachable through its clip, so New finds it again below and builds nothing.
    engine.Destroy(&second->Object());
    engine.RunFrames(1);
    EXPECT_FALSE(VSound::clipsName.contains("moo")); // the first's name entry went with it
    EXPECT_TRUE(VSound::clips.contains(a));
    EXPECT_EQ(VSound::New(a), first);
}

TEST_F(VSoundFixture, AMissingSoundLogsOneLineAndPlaysNothing)
{
    LogCapture log;
    EXPECT_EQ(VSound::New("nothing"), nullptr);
    VSound::Play("nothing");
    EXPECT_EQ(Players(), 0);
    EXPECT_TRUE(VSound::clips.empty());
    // One line from New and one from Play.
    ASSERT_EQ(log.Errors().size(), 2u);
    EXPECT_NE(log.Errors()[0].find("sound/nothing"), std::string::npos) << log.Errors()[0];
    // A null clip throws, unlike an unknown name, which is only logged.
    EXPECT_THROW(VSound::New(AudioClipPtr()), std::invalid_argument);
    EXPECT_THROW(VSound::Play(AudioClipPtr()), std::invalid_argument);
}

TEST_F(VSoundFixture, ASecondScenePlayerOfOneClipStaysOutOfThePool)
{
    AudioClipPtr clip = Tone("cow");
    VSound* first = VSound::New(clip);
    // A stored volume other than 1 is needed here, or the check on the copy's volume below could
    // not tell applied from untouched.
    VSound::volume(0.5f);
    LogCapture log;
    auto& copy = engine.CreateObject("cow");
    auto& audio = copy.AddComponent<AudioSource>();
    audio.SetPlayOnAwake(false);
    // The clip is set before VSound is added, because the component looks for an existing player
    // of that clip as it is added.
    audio.SetClip(clip);
    copy.AddComponent<VSound>();
    EXPECT_EQ(log.Count("already has a player"), 1);
    EXPECT_EQ(VSound::clips.at(clip).Get(), first);
    EXPECT_FLOAT_EQ(audio.Volume(), 1.0f); // the stored volume was not applied to it
    engine.Destroy(&copy);
    engine.RunFrames(1);
    EXPECT_EQ(VSound::clips.at(clip).Get(), first); // and its end leaves the pool alone
}
