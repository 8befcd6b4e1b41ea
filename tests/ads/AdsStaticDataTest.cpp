// The ads-off switch and its listener registry.
#include "ads/AdsStaticData.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using Ads::AdsStaticData;

namespace {

// Writes its name and the flag, read at the moment of the call, into a log shared with other
// listeners. One vector therefore shows who was told, in what order, and whether the flag was set
// beforehand.
struct Listener : Ads::IDisableAdsListener {
    explicit Listener(std::vector<std::string>& toldLog, std::string listenerName)
        : log(toldLog)
        , name(std::move(listenerName))
    {
    }
    void OnAdsDisabled() override
    {
        log.push_back(name + (AdsStaticData::AdsDisabled() ? ":off" : ":on"));
        // This changes the registry while DisableAds is still telling its listeners. The pointer
        // is null unless a test sets it.
        if (removeOther) AdsStaticData::RemoveIDisableAdsListener(removeOther);
    }
    std::vector<std::string>& log;
    std::string name;
    Ads::IDisableAdsListener* removeOther = nullptr;
};

class AdsStaticDataTest : public ::testing::Test {
protected:
    // The flag and the registry are static and outlive a test, so both ends of each test reset
    // them.
    void SetUp() override { AdsStaticData::Reset(); }
    void TearDown() override { AdsStaticData::Reset(); }
    std::vector<std::string> told;
};

TEST_F(AdsStaticDataTest, ListenersAreToldOnceEachInRegistrationOrderWithTheFlagAlreadySet)
{
    Listener a(told, "a"), b(told, "b"), never(told, "never");
    AdsStaticData::AddIDisableAdsListener(&a);
    AdsStaticData::AddIDisableAdsListener(&b);
    AdsStaticData::AddIDisableAdsListener(&a); // registered once
    AdsStaticData::RemoveIDisableAdsListener(&never); // never added: changes nothing
    EXPECT_EQ(AdsStaticData::ListenerCount(), 2);
    EXPECT_FALSE(AdsStaticData::AdsDisabled());
    AdsStaticData::DisableAds();
    EXPECT_EQ(told, std::vector<std::string>({ "a:off", "b:off" }));
    AdsStaticData::DisableAds(); // again: every listener again
    // The log is not cleared between the calls: two entries from the first and two from the
    // second.
    EXPECT_EQ(told.size(), 4u);
}

TEST_F(AdsStaticDataTest, AListenerRegisteredAfterTheSwitchIsNotCalledBack)
{
    AdsStaticData::DisableAds(); // with no listeners it only sets the flag
    EXPECT_TRUE(AdsStaticData::AdsDisabled());
    Listener late(told, "late");
    AdsStaticData::AddIDisableAdsListener(&late);
    EXPECT_TRUE(told.empty());
    EXPECT_TRUE(AdsStaticData::AdsDisabled());
}

TEST_F(AdsStaticDataTest, AListenerRemovedWhileTheOthersAreToldIsNotTold)
{
    Listener a(told, "a"), b(told, "b");
    // Works only because a is registered first: it is told first and takes b out before b's turn.
    a.removeOther = &b;
    AdsStaticData::AddIDisableAdsListener(&a);
    AdsStaticData::AddIDisableAdsListener(&b);
    AdsStaticData::DisableAds();
    EXPECT_EQ(told, std::vector<std::string>({ "a:off" }));
}

} // namespace
