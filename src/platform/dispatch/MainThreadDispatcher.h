// Hands work from other threads (SDK callbacks, encoders, loaders) to the main thread. Post is
// safe from any thread; the engine drains the queue once per frame, at the start of the frame,
// before any component hook runs, in the order the work was posted.
#pragma once

#include <functional>
#include <mutex>
#include <vector>

namespace quill {

class MainThreadDispatcher {
public:
    static void Post(std::function<void()> work);
    static int Drain(); // main thread only; returns how many ran
    static int Pending();
    static void Reset();

private:
    static std::mutex& Mutex();
    static std::vector<std::function<void()>>& Queue();
};

} // namespace quill
