// The queue of work posted from other threads, drained by the engine once per frame.
#include "platform/dispatch/MainThreadDispatcher.h"

#include "platform/log/Log.h"

#include <exception>

namespace quill {

std::mutex& MainThreadDispatcher::Mutex()
{
    static std::mutex mutex;
    return mutex;
}

std::vector<std::function<void()>>& MainThreadDispatcher::Queue()
{
    static std::vector<std::function<void()>> queue;
    return queue;
}

void MainThreadDispatcher::Post(std::function<void()> work)
{
    std::lock_guard lock(Mutex());
    Queue().push_back(std::move(work));
}

int MainThreadDispatcher::Drain()
{
    std::vector<std::function<void()>> batch;
    {
        std::lock_guard lock(Mutex());
        batch.swap(Queue());
    }
    // Work posted while this batch runs waits for the next frame.
    for (auto& work : batch) {
        try {
            work();
        } catch (const std::exception& e) {
            Log::Error(std::string("Dispatcher: posted work failed: ") + e.what());
        }
    }
    return static_cast<int>(batch.size());
}

int MainThreadDispatcher::Pending()
{
    std::lock_guard lock(Mutex());
    return static_cast<int>(Queue().size());
}

void MainThreadDispatcher::Reset()
{
    std::lock_guard lock(Mutex());
    Queue().clear();
}

} // namespace quill
