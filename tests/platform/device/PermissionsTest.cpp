// Permission queries and requests, answered later on the main thread.
#include "platform/device/Permissions.h"

#include "platform/dispatch/MainThreadDispatcher.h"
#include "platform/scene/Engine.h"

#include <gtest/gtest.h>
#include <thread>

using namespace quill;

namespace {

// Checks Permissions with no service, with a test service that answers on demand, and with an
// answer given from another thread. The grant state can be read at once, but answers reach
// subscribers only when the engine runs a frame. The fixture gathers them in a vector, so each
// test runs frames before it counts.
const std::string kMic = "android.permission.RECORD_AUDIO";

struct PermissionsTest : ::testing::Test {
    Engine engine;
    std::vector<PermissionAnswer> answers;
    // Declared after the vector, so it is destroyed before the vector its subscriber writes to.
    SubscriptionBag bag;
    void SetUp() override
    {
        Permissions::Reset();
        Permissions::Answered().Subscribe([this](const PermissionAnswer& a) { answers.push_back(a); }).AddTo(bag);
    }
    void TearDown() override { Permissions::Reset(); }
};

TEST_F(PermissionsTest, WithoutAServiceNothingIsGrantedAndRequestsStayUnanswered)
{
    EXPECT_FALSE(Permissions::IsGranted(kMic));
    Permissions::Request(kMic);
    engine.RunFrames(3);
    EXPECT_TRUE(answers.empty());
}

TEST_F(PermissionsTest, ARequestIsAnsweredOnALaterFrameNeverInsideTheCall)
{
    auto service = std::make_unique<TestPermissions>();
    // Taken before the move; moving the unique_ptr leaves the object where it is, so the reference
    // stays valid while the service is kept.
    TestPermissions& test = *service;
    Permissions::SetService(std::move(service));

    Permissions::Request(kMic);
    Permissions::Request("android.permission.CAMERA");
    EXPECT_EQ(test.Requests(), (std::vector<std::string> { kMic, "android.permission.CAMERA" }));
    EXPECT_EQ(test.PendingCount(), 2);

    ASSERT_TRUE(test.AnswerNext(false));
    EXPECT_TRUE(answers.empty()); // handed to the main thread, not delivered yet
    EXPECT_FALSE(Permissions::IsGranted(kMic));
    engine.RunFrames(1);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].permission, kMic);
    EXPECT_FALSE(answers[0].granted);

    Permissions::Request(kMic);
    ASSERT_TRUE(test.AnswerNext(true)); // the camera's request was older
    // Granted already, before any frame has delivered the answer.
    EXPECT_TRUE(Permissions::IsGranted("android.permission.CAMERA"));
    EXPECT_FALSE(Permissions::IsGranted(kMic));
    ASSERT_TRUE(test.AnswerNext(true));
    EXPECT_TRUE(Permissions::IsGranted(kMic));
    // Both waiting requests have been answered, so there is nothing left to answer.
    EXPECT_FALSE(test.AnswerNext(true));
    engine.RunFrames(1);
    // One answer from the first frame and two from this one.
    ASSERT_EQ(answers.size(), 3u);
    EXPECT_TRUE(answers[2].granted);

    test.Revoke(kMic);
    EXPECT_FALSE(Permissions::IsGranted(kMic));
}

TEST_F(PermissionsTest, AnAnswerFromAnotherThreadArrivesOnTheMainThread)
{
    std::thread::id mainId = std::this_thread::get_id(), seen;
    Permissions::Answered().Subscribe([&](const PermissionAnswer&) { seen = std::this_thread::get_id(); }).AddTo(bag);
    // Joining first makes sure the answer is posted before the frame runs, so a single frame is
    // enough.
    std::thread([] { Permissions::Answer(kMic, true); }).join();
    engine.RunFrames(1);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(seen, mainId);
}

} // namespace
