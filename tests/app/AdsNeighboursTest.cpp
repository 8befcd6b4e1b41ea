// The screens with the advertising controllers on the local ad network: screen changes counted
// for interstitial pacing, and unlocks paid with a rewarded video through the popup.
#include "ScreensWorld.h"
#include "ads/AdmobController.h"
#include "ads/AdmobRewardedAds.h"
#include "ads/AdsStaticData.h"
#include "platform/ads/LocalAdNetwork.h"
#include "platform/audio/AudioListener.h"
#include "platform/log/Log.h"

using namespace quill;
using quilltest::ScreensWorld;

namespace {

// Puts the advertising controllers into the engine of the screens scene. Both tests call StartAds
// before Start, so the controllers are already running when the screens come up.
class WithAds : public ScreensWorld {
protected:
    void StartAds(const std::string& settings)
    {
        Ads::AdsStaticData::Reset();
        network.Attach(engine);
        network.MakeCurrent();
        // A failed ASSERT leaves only StartAds, not the test that called it. It also requires this
        // helper to return void.
        ASSERT_EQ(network.ApplySettings(settings), "");
        SceneObject& o = engine.CreateObject("Ads");
        rewarded = &o.AddComponent<Ads::AdmobRewardedAds>();
        controller = &o.AddComponent<Ads::AdmobController>();
        controller->_adnroidIds = { "banner-unit", "inter-unit", "", "reward-unit" };
        Frames(5);
    }
    void TearDown() override
    {
        // The volume is global and outlives the test, so it is put back for the next one.
        AudioListener::SetVolume(1);
        ScreensWorld::TearDown();
    }
    void Frames(int n) { engine.RunFrames(n, Step); }
    template <class F> bool FramesUntil(F condition, int limit = 2000)
    {
        // Tests the condition before each frame, so one that already holds costs no frame.
        for (int i = 0; i < limit && !condition(); ++i)
            Frames(1);
        return condition();
    }

    LocalAdNetwork network;
    Ads::AdmobController* controller = nullptr;
    Ads::AdmobRewardedAds* rewarded = nullptr;
};

TEST_F(WithAds, EverySecondScreenChangeAsksForAnInterstitial)
{
    // With no interstitial ever filled, each request ends in the log line below, and counting that
    // line counts the requests.
    StartAds("interstitial=nofill latency=0");
    Start();
    // Created after start-up so that only lines caused by the screen changes are counted.
    LogCapture log;
    const char* asked = "ADS: Start Interstitial is null or not yet loaded.";
    std::vector<int> seen;
    permissions->Grant(Mic);
    game->btnPlay();
    seen.push_back(log.Count(asked));
    Advance(0.5f);
    game->btnChoose(2);
    seen.push_back(log.Count(asked));
    Advance(0.5f);
    game->btnBack();
    seen.push_back(log.Count(asked));
    Advance(0.5f);
    game->btnPlay();
    seen.push_back(log.Count(asked));
    // One entry per screen change: the second and fourth ask, the first and third do not. The
    // count of 4 checked next shows that asking does not set the counter back.
    EXPECT_EQ(seen, (std::vector<int> { 0, 1, 1, 2 }));
    EXPECT_EQ(controller->LoadingsCount(), 4);
}

TEST_F(WithAds, AWatchedVideoPaysForALockedTabAndASkippedOneForNothing)
{
    StartAds("interstitial=nofill rewarded=watch video=1 latency=0.25");
    // Stored before Start, which reads it to decide what kind of player this is.
    PrefsStore::SetInt("category_0", 1); // a category player
    Start();
    EnterMode(2);
    ASSERT_TRUE(FramesUntil([this] { return rewarded->IncentivizedAvailable(); }));
    Click(mode->groupBtnL[1].Get());
    popup->OnOkPopupButton();
    // The key appears only when the video has paid out, some frames after the tap, so the test
    // waits for it instead of checking at once.
    ASSERT_TRUE(FramesUntil([] { return PrefsStore::HasKey("category_1"); }));
    EXPECT_EQ(PrefsStore::GetInt("category_1"), 1);
    EXPECT_FALSE(popup->Object().ActiveSelf());
    EXPECT_FALSE(LockShown(mode->groupBtnL[1].Get()));

    ASSERT_EQ(network.ApplySettings("interstitial=nofill rewarded=skip video=1 latency=0.25"), "");
    // The first video is used up, so another has to become available before the second purchase.
    ASSERT_TRUE(FramesUntil([this] { return rewarded->IncentivizedAvailable(); }));
    Click(mode->groupBtnL[2].Get());
    popup->OnOkPopupButton();
    ASSERT_TRUE(FramesUntil([this] { return !popup->Object().ActiveSelf(); }));
    // The popup closes after a skipped video too, which proves nothing about the reward. These
    // extra frames give a late unlock time to show up before its absence is checked.
    Frames(120);
    EXPECT_FALSE(PrefsStore::HasKey("category_2"));
    EXPECT_TRUE(LockShown(mode->groupBtnL[2].Get()));
}

} // namespace
