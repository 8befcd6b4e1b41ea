// The squeak player on the small screens scene: the ten effects' starts, stops, pitches and
// volumes as the mixer recorded them in game time, and the toggle, slider and item rules.
#include "app/ScreensWorld.h"

#include <set>

using namespace quill;
using quilltest::ScreensWorld;

namespace {

// Plays the effect items of mode 3 frame by frame and compares what the player did with tables of
// expected seconds. Enter must run before Follow, because it opens the items and sets the effect
// pointer that Follow watches. Follow clicks an item, samples the source after each frame for
// stops, pitches and the last volume, and afterwards reads the starts from the mixer's log;
// ExpectTimes then checks both lists. The remaining tests cut an effect short with another item,
// the toggle or the back button, or try a locked item.
constexpr double Tolerance = 0.02; // a little over one frame of 1/64 s

struct Trace {
    std::vector<double> starts; // seconds after the click, from the mixer's play log
    std::vector<float> pitches, volumes; // at each start
    std::vector<double> stops; // when the effect player went quiet
    std::set<float> pitchesSeen;
    float lastVolume = 1;
};

class SqueakPlayer : public ScreensWorld {
protected:
    void Enter()
    {
        for (int s = 5; s < 10; ++s)
            PrefsStore::SetInt("sound_squeak_" + std::to_string(s), 1); // every item open
        PrefsStore::SetInt("item3", 1); // which makes a category player: mode 3 must be bought
        Start();
        EnterMode(3);
        effect = mode->squeak2Sound.Get();
    }
    double Rendered() const
    {
        return double(AudioSystem::Mixer().RenderedFrames()) / double(AudioSystem::Mixer().SampleRate());
    }
    // Clicks item num and follows the effect player for `seconds`.
    Trace Follow(int num, float seconds, const std::function<void(double)>& during = {})
    {
        Trace trace;
        AudioSystem::Mixer().ClearPlayLog();
        // Starts are stamped in mixer time and stops in game time, so each clock gets its own zero
        // just before the click and both lists count from the same moment.
        const double audioStart = Rendered();
        const double start = Time::GameTime();
        Click(mode->SqueakButtons().at(size_t(num)).Get());
        // Sampled after the click, so an effect that begins at once already counts as playing and
        // its first stop shows as a change from true to false. A stop and restart between two
        // samples leaves no entry.
        bool was = effect->IsPlaying();
        while (Time::GameTime() - start < seconds) {
            Frame();
            const double t = Time::GameTime() - start;
            // The callback runs before the sample, so a stop it causes is recorded with this same
            // frame's time.
            if (during) during(t);
            const bool now = effect->IsPlaying();
            if (was && !now) trace.stops.push_back(t);
            was = now;
            trace.pitchesSeen.insert(effect->Pitch());
            trace.lastVolume = effect->Volume();
        }
        for (const PlayRecord& r : AudioSystem::Mixer().PlayLog()) {
            if (r.clip != "squeak_fx") continue;
            trace.starts.push_back(r.time - audioStart);
            trace.pitches.push_back(r.pitch);
            trace.volumes.push_back(r.volume);
        }
        return trace;
    }
    AudioSource* effect = nullptr;
};

void ExpectTimes(const std::vector<double>& got, const std::vector<double>& expected, const char* what)
{
    // A wrong count leaves this helper at once, which keeps the index into expected in range; the
    // calling test itself goes on.
    ASSERT_EQ(got.size(), expected.size()) << what;
    for (size_t i = 0; i < got.size(); ++i)
        EXPECT_NEAR(got[i], expected[i], Tolerance) << what << " " << i;
}

struct EffectCase {
    int num;
    std::vector<double> starts;
    float pitch, volume; // at the first start
    std::vector<double> stops;
};

class Effects : public SqueakPlayer, public ::testing::WithParamInterface<EffectCase> { };

TEST_P(Effects, StartsStopsPitchAndVolumeAsTheMixerPlayedThem)
{
    const EffectCase& c = GetParam();
    Enter();
    // 3.5 s runs past the latest expected stop, 3 s for item 6, so a missing stop or a late extra
    // start shows up in the counts.
    Trace t = Follow(c.num, 3.5f);
    ExpectTimes(t.starts, c.starts, "starts");
    ExpectTimes(t.stops, c.stops, "stops");
    for (size_t i = 0; i < t.starts.size(); ++i) {
        EXPECT_FLOAT_EQ(t.pitches[i], c.pitch) << i;
        EXPECT_FLOAT_EQ(t.volumes[i], c.volume) << i;
    }
    if (c.num == 5) { // ten random pitches in 1..3 over the first second
        EXPECT_GE(t.pitchesSeen.size(), 10u);
        for (float p : t.pitchesSeen)
            EXPECT_TRUE(p == 1.0f || (p >= 1.0f && p <= 3.0f)) << p;
    }
    if (c.num == 6) {
        // Read on the last frame, about half a second after the stop at 3 s, so the faded level
        // must also outlast the clip.
        EXPECT_NEAR(t.lastVolume, 1.0f - 30 * 0.033f, 1e-4f); // faded to about 0.01
    }
}

INSTANTIATE_TEST_SUITE_P(SqueakPlayer, Effects,
    ::testing::Values(EffectCase { 0, { 0 }, 1, 0.5f, { 1 } }, EffectCase { 1, { 0 }, 2.75f, 1, { 1 } },
        EffectCase { 2, { 0, 0.3, 0.6, 0.9 }, 1, 1, { 0.2, 0.5, 0.8, 1.1 } },
        EffectCase { 3, { 0, 0.6 }, 1, 1, { 0.4, 1.0 } }, EffectCase { 4, { 0 }, 1, 1, { 0.2 } },
        EffectCase { 5, { 0 }, 1, 1, { 1 } }, EffectCase { 6, { 0 }, 1, 1, { 3 } },
        EffectCase { 7, { 0 }, 1, 1, { 0.4 } }, EffectCase { 8, { 0, 0.3 }, 1, 1, { 0.2, 0.5 } },
        EffectCase { 9, { 0 }, 3, 1, { 1 } }));

TEST_F(SqueakPlayer, AnEffectBeyondTheTenthOnlySilencesThePlayer)
{
    Enter();
    Click(mode->SqueakButtons()[0].Get());
    Frame();
    ASSERT_TRUE(effect->IsPlaying());
    AudioSystem::Mixer().ClearPlayLog();
    mode->SqueakPlay(10);
    EXPECT_FALSE(effect->IsPlaying());
    EXPECT_EQ(effect->Pitch(), 1.0f);
    EXPECT_EQ(effect->Volume(), 1.0f);
    // Two seconds are longer than the latest delayed start in the table, 0.9 s for item 2, so a
    // timer left running would be heard.
    Advance(2.0f);
    EXPECT_EQ(PlaysOf("squeak_fx"), 0);
}

TEST_F(SqueakPlayer, ANewItemCancelsWhatTheRunningEffectStillHadPending)
{
    Enter();
    bool clicked = false;
    Trace t = Follow(2, 1.5f, [&](double at) {
        // With frames of 1/64 s the first one at or past 0.35 is 23/64 = 0.359 s. Item 2 has then
        // started at 0 and 0.3 and still sounds, so the click makes no gap between samples; its
        // own stop at 0.5 and starts at 0.6 and 0.9 must not come.
        if (!clicked && at >= 0.35) {
            clicked = true;
            Click(mode->SqueakButtons()[4].Get()); // one start, a stop 0.2 s later
        }
    });
    ExpectTimes(t.starts, { 0, 0.3, 0.36 }, "starts");
    ExpectTimes(t.stops, { 0.2, 0.56 }, "stops");
}

TEST_F(SqueakPlayer, TheToggleStopsTheEffectButLeavesItsTimers)
{
    Enter();
    bool toggled = false;
    Trace t = Follow(8, 1.0f, [&](double at) {
        if (!toggled && at >= 0.1) {
            toggled = true;
            mode->btnSqueak();
            EXPECT_FALSE(effect->IsPlaying());
            EXPECT_TRUE(mode->isSqueak.Value());
        }
    });
    ExpectTimes(t.starts, { 0, 0.3 }, "starts"); // the pending start still came
    // The toggle lands on frame 7/64 = 0.109 s. The effect's own stop at 0.2 then finds the player
    // already quiet and adds no entry, while the stop after the second start still comes at 0.5.
    ExpectTimes(t.stops, { 0.11, 0.5 }, "stops");
}

TEST_F(SqueakPlayer, TheToggledSqueakFollowsTheToggleAndTheSliderAndAnItemTurnsItOff)
{
    Enter();
    AudioSource* squeak = mode->squeakSound.Get();
    Image* toggle = mode->squeakBtn->GetComponent<Image>();
    EXPECT_EQ(toggle->GetSprite()->Name(), "squeak_toggle_off");
    EXPECT_EQ(mode->squeakSlider->Value(), 1.0f);
    mode->btnSqueak();
    EXPECT_TRUE(squeak->IsPlaying());
    EXPECT_EQ(toggle->GetSprite()->Name(), "squeak_toggle_on");
    mode->squeakSlider->SetValue(1.75f);
    EXPECT_FLOAT_EQ(squeak->Pitch(), 1.75f);

    Click(mode->SqueakButtons()[1].Get());
    EXPECT_FALSE(mode->isSqueak.Value());
    EXPECT_FALSE(squeak->IsPlaying());
    EXPECT_EQ(toggle->GetSprite()->Name(), "squeak_toggle_off");

    // The slider still stands at 1.75 on leaving, so finding 1 after the return shows that
    // entering the mode resets it.
    game->btnBack();
    Advance(0.5f);
    EnterMode(3);
    EXPECT_EQ(mode->squeakSlider->Value(), 1.0f);
    EXPECT_FLOAT_EQ(squeak->Pitch(), 1.0f); // through SqueakSliderChange
}

TEST_F(SqueakPlayer, LeavingDuringTheFadeStopsTheClipAndTheReturnIsSilent)
{
    Enter();
    mode->btnSqueak();
    Click(mode->SqueakButtons()[6].Get());
    Advance(1.0f);
    ASSERT_TRUE(effect->IsPlaying());
    game->btnBack();
    Advance(0.4f); // the play screen is off once its fade ends, 1.4 s into the 3 s effect
    EXPECT_FALSE(play->IsActive());
    EXPECT_FALSE(effect->IsPlaying());
    EXPECT_FALSE(mode->squeakSound->IsPlaying());
    // With the 1.4 s before it this passes the effect's full 3 s, so even its last timer would
    // have fallen due while the screen was off.
    Advance(2.0f);
    AudioSystem::Mixer().ClearPlayLog();
    EnterMode(3);
    Advance(3.0f);
    EXPECT_FALSE(effect->IsPlaying());
    EXPECT_EQ(PlaysOf("squeak_fx"), 0);
}

TEST_F(SqueakPlayer, ALockedItemIsOfferedInsteadOfPlayed)
{
    // Enter is not used here because it would open every item, and item 7 has to be locked.
    Start();
    EnterMode(3);
    effect = mode->squeak2Sound.Get();
    Click(mode->SqueakButtons()[7].Get());
    EXPECT_TRUE(popup->Object().ActiveSelf());
    Advance(0.5f);
    EXPECT_EQ(PlaysOf("squeak_fx"), 0);
    Finish();
    EXPECT_EQ(PrefsStore::GetInt("sound_squeak_7"), 1);
    EXPECT_FALSE(LockShown(mode->SqueakButtons()[7].Get()));
    Click(mode->SqueakButtons()[7].Get());
    Frame();
    EXPECT_EQ(PlaysOf("squeak_fx"), 1);
}

} // namespace
