// The main-thread dispatcher: work posted from many threads runs once, in order, in a frame.
#include "platform/dispatch/MainThreadDispatcher.h"
#include "platform/scene/Engine.h"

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
