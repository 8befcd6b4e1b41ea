// The main-thread dispatcher: work posted from many threads runs once, in order, in a frame.
#include "platform/device/Input.h"
#include "platform/dispatch/MainThreadDispatcher.h"
#include "platform/scene/Engine.h"
#include "platform/time/Time.h"

#include <atomic>
#include <gtest/gtest.h>
#include <thread>

using namespace quill;

// 100,000 posts from 4 threads while the main thread runs frames; run under ThreadSanitizer by
// tools/test.sh. Work runs on the main thread, in post order per thread, each exactly once.
TEST(MainThreadDispatcher, ManyThreadsPostWhileTheMainThreadDrains)
{
    Engine engine;
    constexpr int kThreads = 4, kPerThread = 25000;
    const auto mainId = std::this_thread::get_id();
    std::vector<int> lastSeen(kThreads, -1);
    long long ran = 0;
    bool inOrder = true, onMain = true;
    std::atomic<int> done { 0 };
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kPerThread; ++i) {
                MainThreadDispatcher::Post([&, t, i] {
                    onMain = onMain && std::this_thread::get_id() == mainId;
                    inOrder = inOrder && lastSeen[t] == i - 1;
                    lastSeen[t] = i;
                    ++ran;
                });
            }
            ++done;
        });
    }
    while (done.load() < kThreads)
        engine.Frame(0.001f);
    for (auto& th : threads)
        th.join();
    engine.Frame(0.001f);
    EXPECT_EQ(ran, static_cast<long long>(kThreads) * kPerThread);
    EXPECT_TRUE(inOrder);
    EXPECT_TRUE(onMain);
    EXPECT_EQ(MainThreadDispatcher::Pending(), 0);
}

TEST(MainThreadDispatcher, WorkPostedByWorkWaitsForTheNextFrame)
{
    Engine engine;
    int frames = 0;
    MainThreadDispatcher::Post([&] { MainThreadDispatcher::Post([&] { ++frames; }); });
    engine.Frame(0.01f);
    EXPECT_EQ(frames, 0);
    engine.Frame(0.01f);
    EXPECT_EQ(frames, 1);
}

// A handler posted from another thread runs with this frame's input in place: a press of the
// frame before is not seen again, and a press of this frame is.
TEST(MainThreadDispatcher, PostedWorkReadsThisFramesPointer)
{
    Engine engine;
    Input::Reset();
    Input::QueuePointer(PointerEventKind::Down, { 10, 10 });
    engine.Frame(0.01f);
    bool sawDown = true;
    MainThreadDispatcher::Post([&] { sawDown = Input::PointerWentDown(); });
    engine.Frame(0.01f);
    EXPECT_FALSE(sawDown);

    Input::QueuePointer(PointerEventKind::Up, { 10, 10 });
    Input::QueuePointer(PointerEventKind::Down, { 10, 10 });
    MainThreadDispatcher::Post([&] { sawDown = Input::PointerWentDown(); });
    engine.Frame(0.01f);
    EXPECT_TRUE(sawDown);
}

// Clock-phase callbacks run after the clock advanced and before posted work is drained, so what
// they post is handled in the same frame.
TEST(MainThreadDispatcher, ClockPhaseWorkIsDrainedInTheSameFrame)
{
    Engine engine;
    double seenAt = -1;
    int ran = 0;
    engine.AddPhaseCallback(FramePhase::Clock, [&] {
        seenAt = Time::RealTime();
        MainThreadDispatcher::Post([&] { ++ran; });
    });
    engine.Frame(0.25f);
    EXPECT_DOUBLE_EQ(seenAt, 0.25);
    EXPECT_EQ(ran, 1);
}
