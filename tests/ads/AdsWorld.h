// A world for the advertising tests: an engine stepped in frames of 1/64 s (sums are exact), the
// local ad network attached and current, and one object holding the interstitial controller
// and the rewarded controller, as the screens' scene has it.
#pragma once

#include "ads/AdmobController.h"
#include "ads/AdmobRewardedAds.h"
#include "ads/AdsStaticData.h"
#include "foundation/VToast.h"
#include "localization/DLanguage.h"
#include "platform/ads/LocalAdNetwork.h"
#include "platform/audio/AudioListener.h"
#include "platform/device/Device.h"
#include "platform/device/Input.h"
#include "platform/log/Log.h"
#include "platform/scene/Engine.h"
#include "platform/time/Time.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace quilltest {

class AdsWorld : public ::testing::Test {
protected:
    static constexpr float Step = 1.0f / 64.0f;

    void SetUp() override
    {
        quill::Device::Reset();
        DTools::DLanguage::Set(quill::SystemLanguage::English);
        quill::Input::Reset();
        quill::AudioListener::SetVolume(1);
        Ads::AdsStaticData::Reset();
        network.Attach(engine);
        network.MakeCurrent();
        toasts = VToast::showEvent.Subscribe([this](const std::string& text) { toastL.push_back(text); });
    }
    void TearDown() override { quill::AudioListener::SetVolume(1); }

    // The controllers on one object; the network's settings first, as --ads gives them.
    Ads::AdmobController& Start(const std::string& settings = "latency=0.25", bool startUnit = true)
    {
        EXPECT_EQ(network.ApplySettings(settings), "");
        quill::SceneObject& o = engine.CreateObject("Ads");
        rewarded = &o.AddComponent<Ads::AdmobRewardedAds>();
        rewarded->_msgSkipped = "video_skipped";
        rewarded->_msgError = "vendor_failed";
        auto& c = o.AddComponent<Ads::AdmobController>();
        c._adnroidIds = { "banner-unit", "inter-unit", startUnit ? "start-unit" : "", "reward-unit" };
        controller = &c;
        return c;
    }
    void Frames(int n) { engine.RunFrames(n, Step); }
    void Seconds(float s) { engine.Advance(s, Step); }
    // Frames until the condition holds, at most `limit`; false if it never did.
    template <class F> bool FramesUntil(F condition, int limit = 2000)
    {
        for (int i = 0; i < limit; ++i) {
            if (condition()) return true;
            Frames(1);
        }
        return condition();
    }
    void Press() // one tap, down and up within one frame
    {
        quill::Input::QueuePointer(quill::PointerEventKind::Down, { 100, 100 });
        quill::Input::QueuePointer(quill::PointerEventKind::Up, { 100, 100 });
        Frames(1);
    }
    bool InterstitialLoaded() const
    {
        const quill::InterstitialAd* ad = controller->InterstitialOf(Ads::InterstitialType::Interstitial);
        return ad && ad->IsLoaded();
    }

    quill::Engine engine;
    quill::LocalAdNetwork network;
    quill::LogCapture log;
    Ads::AdmobController* controller = nullptr;
    Ads::AdmobRewardedAds* rewarded = nullptr;
    std::vector<std::string> toastL;
    quill::Subscription toasts;
};

} // namespace quilltest
