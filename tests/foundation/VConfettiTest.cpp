// Menu confetti: each showing it falls from above with a sway, lands exactly where the scene put
// it, turned as the scene turned it, and then rests; leaving mid-fall leaves it in place.
#include "foundation/VConfetti.h"

#include "WidgetWorld.h"
#include "platform/device/Random.h"

using namespace quill;

namespace {

class Confetti : public quilltest::WidgetWorld {
protected:
    void SetUp() override
    {
        WidgetWorld::SetUp();
        Image& image = Element("Piece", { 100, 200 }, { 48, 48 });
        piece = &image.Object();
        piece->SetLocalRotation({ 0, 0, 30 });
        rect = RectTransform::Of(*piece);
        piece->SetActive(false);
        confetti = &piece->AddComponent<VConfetti>();
        confetti->maxDelay = 0;
    }
    SceneObject* piece = nullptr;
    RectTransform* rect = nullptr;
    VConfetti* confetti = nullptr;
};

} // namespace

TEST_F(Confetti, FallsFromAboveAndLandsExactlyOnItsRestingPlace)
{
    piece->SetActive(true);
    EXPECT_TRUE(confetti->Falling());
    EXPECT_FLOAT_EQ(rect->AnchoredPosition().y, 200 + confetti->fall);
    float lastY = rect->AnchoredPosition().y;
    bool swayed = false;
    for (int i = 0; i < 40; ++i) {
        Frame();
        EXPECT_LE(rect->AnchoredPosition().y, lastY); // only ever down
        lastY = rect->AnchoredPosition().y;
        swayed = swayed || std::abs(rect->AnchoredPosition().x - 100) > 5;
    }
    EXPECT_TRUE(swayed);
    Advance(confetti->maxTime);
    EXPECT_FALSE(confetti->Falling());
    EXPECT_EQ(rect->AnchoredPosition(), (Vec2 { 100, 200 }));
    EXPECT_EQ(piece->LocalRotation().z, 30.0f);

    piece->SetActive(false); // the screen hidden and shown again: another fall to the same place
    piece->SetActive(true);
    EXPECT_TRUE(confetti->Falling());
    Advance(0.3f);
    piece->SetActive(false); // left mid-fall
    EXPECT_EQ(rect->AnchoredPosition(), (Vec2 { 100, 200 }));
    EXPECT_EQ(piece->LocalRotation().z, 30.0f);
}

TEST_F(Confetti, TakesNoNumberFromTheGamesRandomSource)
{
    Random::Seed(7);
    const float expected = Random::Value();
    Random::Seed(7);
    for (int shown = 0; shown < 3; ++shown) {
        piece->SetActive(true);
        Frame();
        piece->SetActive(false);
    }
    EXPECT_EQ(Random::Value(), expected);
}
