// The playing pulse: it grows only while its source sounds, follows an effect through its short
// gaps, and comes back to the exact resting scale, costing no frame work once it rests.
#include "foundation/VPulse.h"

#include "platform/audio/AudioSystem.h"
#include "platform/scene/Engine.h"

#include <gtest/gtest.h>

using namespace quill;

namespace {

struct VPulseFixture : ::testing::Test {
    static constexpr float Step = 1.0f / 64.0f;
    Engine engine;
    SceneObject* tile = nullptr;
    VPulse* pulse = nullptr;
    AudioSource* source = nullptr;

    void SetUp() override
    {
        AudioSystem::Reset();
        AudioSystem::StepWithEngine(engine);
        tile = &engine.CreateObject("Tile");
        tile->SetLocalScale({ 0.5f, 0.5f, 1 });
        pulse = &tile->AddComponent<VPulse>();
        SceneObject& player = engine.CreateObject("Player");
        source = &player.AddComponent<AudioSource>();
        source->SetPlayOnAwake(false);
        source->SetClip(AudioClip::Create("beep", 1, 48000, std::vector<float>(48000 / 2, 0.5f))); // 0.5 s
    }
    void TearDown() override { AudioSystem::Reset(); }
    void Advance(float seconds) { engine.Advance(seconds, Step); }
    float Scale() const { return tile->LocalScale().x; }
};

} // namespace

TEST_F(VPulseFixture, GrowsWhileTheClipSoundsAndRestsExactlyWhenItEnds)
{
    source->Play();
    pulse->Follow(source);
    float largest = 0;
    for (int i = 0; i < 20; ++i) {
        Advance(Step);
        largest = std::max(largest, Scale());
    }
    EXPECT_TRUE(pulse->Pulsing());
    EXPECT_GT(largest, 0.5f * (1 + pulse->amount * 0.5f));
    EXPECT_LE(largest, 0.5f * (1 + pulse->amount) + 1e-6f);
    EXPECT_FLOAT_EQ(tile->LocalScale().y, tile->LocalScale().x); // grows evenly
    EXPECT_FLOAT_EQ(tile->LocalScale().z, 1.0f);

    Advance(0.5f); // the clip has ended by itself
    EXPECT_FALSE(source->IsPlaying());
    EXPECT_FALSE(pulse->Pulsing());
    EXPECT_EQ(Scale(), 0.5f);
    Advance(pulse->linger + 0.1f);
    EXPECT_FALSE(pulse->Following());
    EXPECT_EQ(Scale(), 0.5f);
}

TEST_F(VPulseFixture, FollowsAnEffectThroughItsGapsAndRestsWhenToldOrSwitchedOff)
{
    source->Play();
    pulse->Follow(source);
    Advance(0.1f);
    source->Stop(); // an effect's short pause
    Advance(0.2f);
    EXPECT_EQ(Scale(), 0.5f);
    EXPECT_TRUE(pulse->Following());
    source->Play(); // the next start of the same effect
    Advance(0.1f);
    EXPECT_TRUE(pulse->Pulsing());

    pulse->Follow(nullptr); // another item took the player
    EXPECT_FALSE(pulse->Following());
    EXPECT_EQ(Scale(), 0.5f);
    Advance(0.1f);
    EXPECT_EQ(Scale(), 0.5f);

    pulse->Follow(source);
    Advance(0.1f);
    tile->SetActive(false); // leaving the screen mid-pulse
    EXPECT_EQ(Scale(), 0.5f);
    EXPECT_FALSE(pulse->Following());
}
