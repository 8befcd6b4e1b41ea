// Analytics start-up: the dependency check's two outcomes, their log lines, and exactly one
// start-up event in the local event log.
#include "ads/FirebaseAnalytics.h"

#include "AdsWorld.h"
#include "platform/analytics/Analytics.h"
#include "support/TempFolder.h"

#include <filesystem>
#include <thread>

using namespace quill;

namespace {

// Runs the analytics start-up component against the local event log and compares what it logged
// with what it recorded. The component starts its dependency check on its first frame and the
// check finishes on a worker thread, so the tests step a frame, call WaitIdle and only then read
// the logs. The data folder lies in a temporary folder made for each test, and Analytics keeps
// shared state that TearDown resets.
class FirebaseAnalyticsTest : public quilltest::AdsWorld {
protected:
    void SetUp() override
    {
        AdsWorld::SetUp();
        Device::SetDataFolder(folder);
    }
    void TearDown() override
    {
        Analytics::Reset();
        AdsWorld::TearDown();
    }
    // Reads the log file back from disk and fails the test on a read error or a malformed line, so
    // an empty result means that no event was recorded.
    std::vector<std::string> Events()
    {
        std::string error;
        EventLog events = Analytics::ReadLog(Analytics::LogFile(), error);
        EXPECT_EQ(error, "");
        EXPECT_EQ(events.malformed, 0);
        return events.events;
    }
    quilltest::TempFolder temp { "quill-analytics" };
    std::filesystem::path folder = temp / "data"; // made by the first write
};

TEST_F(FirebaseAnalyticsTest, AnAvailableCheckRecordsOneStartUpEvent)
{
    auto& analytics = engine.CreateObject("Analytics").AddComponent<Ads::FirebaseAnalytics>();
    EXPECT_EQ(log.Count("Init FirebaseAnalytics"), 0) << "it starts on its first frame";
    Frames(1);
    Analytics::WaitIdle();
    const int id = analytics.Task()->Id();
    // The whole list is compared, so an extra line or a different order fails as well.
    EXPECT_EQ(log.Infos(),
        std::vector<std::string>({ "Init FirebaseAnalytics", "FirebaseAnalyticsAvailable",
            "firebaseAppAnalyticsApp([DEFAULT])", "FirebaseAnalytics id= " + std::to_string(id) }));
    EXPECT_TRUE(log.Errors().empty());
    EXPECT_EQ(Events(), std::vector<std::string>({ R"({"event":"INIT_FIREBASE","params":{}})" }));
    ASSERT_TRUE(analytics.FirebaseApp());
    // Further frames must not start the check again or add a second event.
    Frames(10);
    Analytics::WaitIdle();
    EXPECT_EQ(Events().size(), 1u) << "once per start";
}

TEST_F(FirebaseAnalyticsTest, AFailedCheckLogsItsStateAndRecordsNothing)
{
    // Set before the first frame, because the check starts there and would otherwise find the
    // default status.
    Analytics::SetStatus(DependencyStatus::UnavailableMissing);
    auto& analytics = engine.CreateObject("Analytics").AddComponent<Ads::FirebaseAnalytics>();
    Frames(1);
    Analytics::WaitIdle();
    EXPECT_EQ(
        log.Errors(), std::vector<std::string>({ "Could not resolve all Firebase dependencies: UnavailableMissing" }));
    EXPECT_TRUE(log.Contains("FirebaseAnalyticsUnavailableMissing"));
    EXPECT_TRUE(log.Contains("FirebaseAnalytics id= " + std::to_string(analytics.Task()->Id())));
    EXPECT_TRUE(Events().empty());
    EXPECT_FALSE(analytics.FirebaseApp());
}

// This test does not use the fixture, so it has to call Reset itself at the end.
TEST(Analytics, TheCheckCompletesOnAWorkerThreadAndStatusNamesRoundTrip)
{
    std::thread::id ranOn;
    auto task = Analytics::CheckAndFixDependenciesAsync();
    // The lambda writes to a local variable, perhaps from the worker thread, so WaitIdle must come
    // before `ranOn` is read or goes out of scope.
    task->ContinueWith([&](const DependencyTask&) { ranOn = std::this_thread::get_id(); });
    Analytics::WaitIdle();
    EXPECT_TRUE(task->IsCompleted());
    EXPECT_NE(task->CompletedOn(), std::this_thread::get_id());
    // A continuation runs where the task completed, or at once here when it came too late.
    EXPECT_TRUE(ranOn == task->CompletedOn() || ranOn == std::this_thread::get_id());
    for (const std::string& name : Analytics::StatusNames())
        EXPECT_EQ(Analytics::StatusName(*Analytics::StatusFromName(name)), name);
    // The lower-case spelling is not found, so the lookup depends on case.
    EXPECT_FALSE(Analytics::StatusFromName("available"));
    Analytics::Reset();
}

} // namespace
