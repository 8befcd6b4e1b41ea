// The voice scan on the small screens scene, with the meter's loudness set by the test: the
// pass rule in 32-bit sums, the zig-zag graph, the loading indicator's two seconds, the result
// of each mode, failures and leaving.
#include "app/ScreensWorld.h"
#include "localization/DLanguage.h"
#include "localization/DLocalizationManager.h"
#include "platform/log/Log.h"

#include <cmath>

using namespace quill;
using quilltest::ScreensWorld;

namespace {

// Base for the scan tests. Enter swaps in a silent meter and opens a mode; Hold then presses the
// button and counts sampler ticks, so a test can fix both the loudness and the length of a scan.
class VoiceScan : public ScreensWorld {
protected:
    // The play screen in mode m, with a meter that records nothing, so the test sets loudness.
    void Enter(int m)
    {
        Start();
        SceneObject& bare = engine.CreateObject("BareMeter");
        meter = &bare.AddComponent<MicrophoneInput>();
        // The meter is replaced before the mode is entered, so the screen works with the test's
        // meter from the first press.
        mode->microphone = H(meter);
        EnterMode(m);
    }
    // Presses, holds at this loudness for exactly `ticks` sampler ticks, stays pressed.
    void Hold(float loudness, int ticks)
    {
        LogCapture quiet; // the bare meter says it has no audio source
        mode->btnDown();
        meter->loudness = loudness;
        for (int seen = 0; seen < ticks;) {
            // Frames and sampler ticks do not coincide, so a tick is counted when the timer has
            // changed across a frame. The loop ends when the timer has moved often enough, so the
            // scan must be running.
            const float before = mode->timer;
            Frame();
            seen += mode->timer != before ? 1 : 0;
        }
    }
    MicrophoneInput* meter = nullptr;
};

// Adds tick by tick as the timer does, because the rounding differs from a product: ten additions
// of 0.05f give 0.50000006f, while 10 * 0.05f rounds to 0.5f.
float SumOfTicks(int n)
{
    float t = 0;
    for (int i = 0; i < n; ++i)
        t += 0.05f;
    return t;
}

TEST_F(VoiceScan, TenTicksOf32BitTimePassAndNineFail)
{
    Enter(0);
    Hold(5.0f, 10);
    EXPECT_EQ(mode->timer, SumOfTicks(10));
    // Ten ticks land just above half a second and pass; nine, at about 0.45, fail further down.
    // Summing in double or multiplying would move this edge.
    EXPECT_EQ(mode->timer, 0.50000006f);
    mode->btnUp();
    EXPECT_TRUE(indicator->Object().ActiveSelf());
    EXPECT_FALSE(mode->recordBtnImage->Object().ActiveSelf());
    EXPECT_FALSE(mode->recordBtnImage->acceptsInput);
    EXPECT_EQ(mode->lineRend->PositionCount(), 1);
    EXPECT_TRUE(toasts.empty());

    // Leaving and coming back gives a fresh scan. No toast has been shown up to here, so the one
    // found below comes from the nine-tick hold.
    game->btnBack();
    Advance(0.5f);
    EnterMode(0);
    Hold(5.0f, 9);
    EXPECT_EQ(mode->timer, SumOfTicks(9));
    mode->btnUp();
    EXPECT_FALSE(indicator->Object().ActiveSelf());
    EXPECT_EQ(toasts, (std::vector<std::string> { "Unable to determine the voice" }));
    EXPECT_EQ(mode->timer, 0.0f);
    EXPECT_TRUE(mode->tutorText->ActiveSelf());
}

TEST_F(VoiceScan, ALongHoldAtLevelHalfIsTooQuietAndRussianSaysSo)
{
    DTools::DLanguage::Set(SystemLanguage::Russian);
    Enter(1);
    // Twenty ticks make about one second, twice the time that passes at loudness 5, so the level
    // alone causes the failure.
    Hold(0.5f, 20);
    mode->btnUp();
    EXPECT_FALSE(indicator->Object().ActiveSelf());
    EXPECT_EQ(toasts, (std::vector<std::string> { "Не удалось определить голос" }));
}

TEST_F(VoiceScan, APressLogsShowsTheHeldImageAndHidesTheHint)
{
    Enter(0);
    LogCapture log;
    mode->btnDown();
    EXPECT_TRUE(log.Contains("Start"));
    // The press message is logged at error level, which is why it is looked up among the errors.
    EXPECT_EQ(log.Errors().front(), "Start");
    EXPECT_EQ(mode->recordBtnImage->GetSprite()->Name(), "record_held");
    EXPECT_FALSE(mode->tutorText->ActiveSelf());
    mode->btnUp();
    EXPECT_EQ(mode->recordBtnImage->GetSprite()->Name(), "record_idle");
}

// The parameter is the raw loudness given to the meter, before clamping.
class ZigZag : public VoiceScan, public ::testing::WithParamInterface<float> { };

TEST_P(ZigZag, EachTickDrawsAZigZagPeakingInTheMiddleWithTheLevelClamped)
{
    {
        const float loudness = GetParam();
        Enter(0);
        LogCapture quiet;
        mode->btnDown();
        meter->loudness = loudness;
        // Seeded just before the tick and again below, so the test draws the same 50 random
        // numbers as the graph. An extra random draw ahead of the points in the tick would shift
        // the sequence and break the comparison.
        Random::Seed(99);
        while (mode->timer == 0.0f)
            Frame();
        ASSERT_EQ(mode->timer, 0.05f);

        Random::Seed(99);
        // The drawn level is held to 0.3 to 15: 0.01 becomes 0.3, 4 stays, and 100 becomes 15.
        const float level = std::clamp(loudness, 0.3f, 15.0f);
        const auto& list = mode->pathLine.v3List;
        ASSERT_EQ(list.size(), 50u);
        for (int i = 0; i < 50; ++i) {
            const float r = Random::Range(2.0f, 5.0f);
            const float sign = i % 2 == 0 ? -1.0f : 1.0f;
            // The factor falls from 1 at point 25 to 0 at point 0 and 0.04 at point 49. At
            // loudness 4 the odd point 25 is positive and lies between 4 * 2 = 8 and 4 * 5 = 20.
            const float expected = level * r * (1.0f - float(std::abs(i - 25)) / 25.0f) * sign;
            EXPECT_NEAR(list[size_t(i)].y, expected, 1e-4f) << i;
        }
        EXPECT_EQ(list[0].y, 0.0f);
        EXPECT_GE(std::fabs(list[25].y), level * 2.0f);
        EXPECT_LE(std::fabs(list[25].y), level * 5.0f);
        // The pen ends at the height of the last point.
        EXPECT_NEAR(mode->pointTrans->LocalPosition().y, list[49].y, 1e-4f);

        ASSERT_EQ(mode->lineRend->PositionCount(), 50);
        for (int k = 0; k < 50; ++k) {
            // Older points are pushed along by 10 units a step: point 0 is shifted by 490, point
            // 48 by 10, and point 49 stays where it was recorded.
            EXPECT_FLOAT_EQ(mode->lineRend->Points()[size_t(k)].x, list[size_t(k)].x + 10.0f * float(49 - k));
            EXPECT_FLOAT_EQ(mode->lineRend->Points()[size_t(k)].y, list[size_t(k)].y);
        }
        EXPECT_EQ(mode->max, loudness); // the pass test reads the raw level
        mode->btnUp();
    }
}

// One value below the clamping range, one inside it and one above.
INSTANTIATE_TEST_SUITE_P(VoiceScan, ZigZag, ::testing::Values(0.01f, 4.0f, 100.0f));

TEST_F(VoiceScan, ASecondPressAfterAFailureGoesOnFromTheLastDrawing)
{
    Enter(0);
    Hold(5.0f, 3);
    mode->btnUp();
    ASSERT_EQ(toasts.size(), 1u);
    EXPECT_EQ(mode->pathLine.v3List.size(), 50u);
    EXPECT_EQ(mode->lineRend->PositionCount(), 50);
    const std::vector<Vec3> before = mode->pathLine.v3List;
    // A failed scan keeps its 50 points. The next tick replaces them with new ones and does not
    // append, so the count stays at 50 while the contents differ.
    Hold(5.0f, 1);
    EXPECT_EQ(mode->pathLine.v3List.size(), 50u);
    EXPECT_EQ(mode->lineRend->PositionCount(), 50);
    EXPECT_NE(mode->pathLine.v3List, before);
}

// The line stays in its box: the pen keeps its place along the graph on every visit (only its
// height moves), and a loud voice on a line stretched upwards is held at the box's edges.
TEST_F(VoiceScan, TheLineStaysInsideItsBoxOnEveryVisitAndAtAnyLevel)
{
    Enter(0);
    auto* pen = mode->pointTrans->GetComponent<RectTransform>();
    pen->SetAnchoredPosition({ -245, 0 });
    mode->lineRend->Object().SetLocalScale({ 1.8f, 6, 1 });
    // The line object is stretched six times upwards, so the limit of 250 less the line's width is
    // divided by 6 to get local units. A loud graph can peak at 15 * 5 = 75, well past 250 / 6,
    // about 41.7, so it needs holding.
    const float reach = (250.0f - mode->lineRend->Width()) / 6;
    for (int visit = 0; visit < 3; ++visit) {
        SCOPED_TRACE(visit);
        // Two quiet visits show that the pen does not drift from visit to visit; the third is loud
        // enough to reach the edge.
        Hold(visit == 2 ? 100.0f : 0.01f, 2);
        mode->btnUp();
        Frame();
        EXPECT_FLOAT_EQ(pen->AnchoredPosition().x, -245);
        ASSERT_EQ(mode->lineRend->PositionCount(), 50);
        float highest = 0;
        for (const Vec3& q : mode->lineRend->Points()) {
            EXPECT_GE(q.x, -245.0f);
            // 50 points at 10 units apart span 49 * 10 = 490, from -245 to 245.
            EXPECT_LE(q.x, -245.0f + 490.0f);
            highest = std::max(highest, std::fabs(q.y));
        }
        EXPECT_LE(highest, reach + 1e-4f);
        if (visit == 2) {
            EXPECT_FLOAT_EQ(highest, reach); // clamped, not scaled down
        }
        // Goes out to the menu and in again by the buttons, waiting out each screen change, so
        // that the next round is a real new visit.
        game->btnBack();
        Advance(0.5f);
        game->btnPlay();
        Advance(0.5f);
        game->btnChoose(0);
        Advance(0.5f);
    }
}

TEST_F(VoiceScan, TheIndicatorFillsOneRingAndDrainsTheOtherInTheTwoSecondsBeforeTheResult)
{
    Enter(0);
    Hold(5.0f, 12);
    mode->btnUp();
    Image& ring0 = *indicator->circleL[0];
    Image& ring1 = *indicator->circleL[1];
    EXPECT_EQ(ring0.FillAmount(), 0.0f);
    EXPECT_EQ(ring1.FillAmount(), 0.0f);
    // The checks follow one timeline. The first ring fills during the first second, then empties
    // at once while the second ring starts full and drains: 0.75 is left at 1.25 s and 0.25 at
    // 1.75 s.
    Advance(0.25f);
    EXPECT_NEAR(ring0.FillAmount(), 0.25f, 0.02f);
    EXPECT_NEAR(indicator->indicatorTrans->LocalRotation().z, -180.0f, 6.0f); // half a turn in 0.25 s
    Advance(0.25f);
    EXPECT_NEAR(ring0.FillAmount(), 0.5f, 0.02f);
    EXPECT_EQ(ring1.FillAmount(), 0.0f);
    Advance(0.75f);
    EXPECT_EQ(ring0.FillAmount(), 0.0f);
    EXPECT_NEAR(ring1.FillAmount(), 0.75f, 0.03f);
    Advance(0.5f);
    EXPECT_NEAR(ring1.FillAmount(), 0.25f, 0.03f);
    EXPECT_TRUE(indicator->Object().ActiveSelf());
    EXPECT_FALSE(mode->resultObj->ActiveSelf());

    Advance(0.3f); // past the 2 s
    EXPECT_FALSE(indicator->Object().ActiveSelf());
    EXPECT_FALSE(mode->recordObj->ActiveSelf());
    EXPECT_TRUE(mode->resultObj->ActiveSelf());
    EXPECT_TRUE(mode->playBtn->Object().ActiveSelf());
    EXPECT_FALSE(mode->animalText->Object().Parent()->ActiveSelf());
    EXPECT_TRUE(mode->humanAnimalObjM[0]->ActiveSelf());
    EXPECT_FALSE(mode->humanAnimalObjM[1]->ActiveSelf());

    Click(mode->playBtn.Get());
    EXPECT_EQ(PlaysOf("result_" + std::to_string(mode->ResultClipIndex())), 1);
    // Restart leads back to the menu, not straight into another scan.
    Click(mode->restartBtn.Get());
    Advance(0.5f);
    EXPECT_TRUE(menu->IsActive());
    EXPECT_FALSE(play->IsActive());
}

TEST_F(VoiceScan, ModeOneShowsATextOfTheLanguageAndNoPlayButton)
{
    Enter(1);
    const std::string text = mode->animalText->Text();
    // The text must be part of the list. An empty string would be found in it too, so the next
    // check rules that out.
    EXPECT_NE(std::string("You are a cat|You are a dog|You are a fox").find(text), std::string::npos);
    EXPECT_FALSE(text.empty());
    Hold(5.0f, 11);
    mode->btnUp();
    Advance(2.1f);
    EXPECT_TRUE(mode->resultObj->ActiveSelf());
    EXPECT_FALSE(mode->playBtn->Object().ActiveSelf());
    EXPECT_TRUE(mode->animalText->Object().Parent()->ActiveSelf());
    // The text was drawn on entering the mode; the scan reveals it and must not draw another.
    EXPECT_EQ(mode->animalText->Text(), text);
    EXPECT_TRUE(mode->humanAnimalObjM[1]->ActiveSelf());
    EXPECT_FALSE(mode->humanAnimalObjM[0]->ActiveSelf());
}

// The answer of the sound scan is the drawn clip's own: its picture and its caption in the
// device language, drawn again on every visit; each voice mode shows its own title.
TEST_F(VoiceScan, TheDrawnClipPicksThePictureAndTheCaptionAndEachModeItsTitle)
{
    Enter(0);
    EXPECT_EQ(mode->modeTitle->Text(), "Whose voice?");
    EXPECT_TRUE(mode->modeTitle->Object().ActiveSelf());
    std::vector<bool> seen(6, false);
    // Forty visits make a missed clip unlikely: if the six are drawn evenly, a given clip stays
    // out with a chance of (5/6)^40, about 0.07 percent.
    for (int visit = 0; visit < 40; ++visit) {
        const int drawn = mode->ResultClipIndex();
        ASSERT_GE(drawn, 0);
        ASSERT_LT(drawn, 6);
        seen[size_t(drawn)] = true;
        EXPECT_EQ(mode->animalImage->GetSprite()->Name(), "result_animal_" + std::to_string(drawn));
        EXPECT_EQ(mode->animalCaption->Text(), "a" + std::to_string(drawn));
        game->btnBack();
        Advance(0.5f);
        EnterMode(0);
    }
    EXPECT_EQ(seen, std::vector<bool>(6, true));

    DTools::DLanguage::Set(SystemLanguage::Russian);
    DTools::DLocalizationManager::Instance().Init(true); // the dictionary reads the language when built
    game->btnBack();
    Advance(0.5f);
    EnterMode(0);
    EXPECT_EQ(mode->animalCaption->Text(), "ж" + std::to_string(mode->ResultClipIndex()));
    EXPECT_EQ(mode->modeTitle->Text(), "Чей голос?");
    game->btnBack();
    Advance(0.5f);
    EnterMode(1);
    EXPECT_EQ(mode->modeTitle->Text(), "Голос-оракул");
    game->btnBack();
    Advance(0.5f);
    EnterMode(2); // the board has no title of its own
    EXPECT_FALSE(mode->modeTitle->Object().ActiveSelf());
}

TEST_F(VoiceScan, AResultClipWithoutACaptionSaysSoAndShowsNone)
{
    Start();
    // Leaves captions for clips 0 and 1 alone, so a draw of 2 to 5 has none.
    mode->enAnimalName = "a0|a1";
    LogCapture log;
    // Visits again until a clip without a caption is drawn. The first round skips the way back,
    // because no mode has been entered yet.
    for (int visit = 0; visit < 20 && mode->ResultClipIndex() < 2; ++visit) {
        if (visit > 0) {
            game->btnBack();
            Advance(0.5f);
        }
        EnterMode(0);
    }
    ASSERT_GE(mode->ResultClipIndex(), 2);
    EXPECT_EQ(mode->animalCaption->Text(), "");
    ASSERT_FALSE(log.Errors().empty());
    EXPECT_NE(log.Errors().back().find("has no caption (2 in enAnimalName)"), std::string::npos) << log.Errors().back();
}

TEST_F(VoiceScan, LeavingDuringTheWaitShowsNoResultOnReturn)
{
    Enter(0);
    Hold(5.0f, 12);
    mode->btnUp();
    Advance(1.0f);
    game->btnBack();
    // Runs past the end of the two-second wait while the screen is left; a wait still running
    // would deliver its result here and show on the return.
    Advance(2.0f);
    EXPECT_EQ(mode->pathLine.v3List.size(), 0u);
    EXPECT_EQ(mode->lineRend->PositionCount(), 1);
    EnterMode(0);
    EXPECT_TRUE(mode->recordObj->ActiveSelf());
    EXPECT_FALSE(mode->resultObj->ActiveSelf());
    EXPECT_FALSE(indicator->Object().ActiveSelf());
    EXPECT_TRUE(mode->recordBtnImage->Object().ActiveSelf());
    EXPECT_TRUE(mode->recordBtnImage->acceptsInput);
    EXPECT_TRUE(mode->tutorText->ActiveSelf());
}

} // namespace
