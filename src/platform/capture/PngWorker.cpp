// One worker thread draining a queue of encode jobs; each result goes back to the main thread.
#include "platform/capture/PngWorker.h"

#include "platform/dispatch/MainThreadDispatcher.h"
#include "platform/dispatch/WorkerThreads.h"
#include "platform/log/Log.h"

#include <SDL.h>

namespace quill {

// Takes images from callers, encodes them one at a time on its own thread and hands each result
// back through the poster or the finished list. Encode queues a job, Run takes it out, and Finish
// encodes it and passes the result on. One mutex guards the queues, the poster, the stop flag and
// the busy count, and it is released while encoding or running callbacks.
PngWorker::PngWorker()
{
    if constexpr (WorkerThreads::Available) _thread = std::thread([this] { Run(); });
}

PngWorker::~PngWorker()
{
    {
        std::lock_guard lock(_mutex);
        _stop = true;
    }
    // The flag was set under the lock, so the worker cannot miss it between testing its condition
    // and going to sleep.
    _wake.notify_all();
    if (_thread.joinable()) _thread.join();
}

PngWorker& PngWorker::Shared()
{
    static PngWorker worker;
    static bool posting = [] {
        worker.SetPoster([](std::function<void()> work) { MainThreadDispatcher::Post(std::move(work)); });
        return true;
    }();
    (void)posting;
    return worker;
}

void PngWorker::Encode(RgbaImage image, std::filesystem::path file, Done done)
{
    if constexpr (!WorkerThreads::Available) {
        // No thread to hand it to: encoded now; the result still comes back through the poster.
        {
            std::lock_guard lock(_mutex);
            ++_busy;
        }
        Finish({ std::move(image), std::move(file), std::move(done) });
        return;
    }
    {
        std::lock_guard lock(_mutex);
        _jobs.push_back({ std::move(image), std::move(file), std::move(done) });
        // Counted in the same locked step as the push, so WaitIdle cannot see a queued job with a
        // count of zero.
        ++_busy;
    }
    _wake.notify_one();
}

void PngWorker::SetPoster(Poster poster)
{
    std::lock_guard lock(_mutex);
    _poster = std::move(poster);
}

int PngWorker::DeliverFinished()
{
    std::deque<Finished> ready;
    {
        std::lock_guard lock(_mutex);
        // Swapped out so that callbacks run unlocked and may call Encode or other methods of this
        // worker.
        ready.swap(_finished);
    }
    for (Finished& f : ready) {
        if (f.done) f.done(f.result);
    }
    return static_cast<int>(ready.size());
}

int PngWorker::Pending() const
{
    std::lock_guard lock(_mutex);
    return _busy;
}

void PngWorker::WaitIdle()
{
    std::unique_lock lock(_mutex);
    _idle.wait(lock, [this] { return _busy == 0; });
}

void PngWorker::Run()
{
    // SDL keeps its error text in thread-local storage and frees it only for threads it made.
    struct TlsCleanup {
        ~TlsCleanup() { SDL_TLSCleanup(); }
    } cleanup;
    for (;;) {
        Job job;
        {
            std::unique_lock lock(_mutex);
            _wake.wait(lock, [this] { return _stop || !_jobs.empty(); });
            // Stop alone does not end the loop: jobs still queued are encoded first.
            if (_jobs.empty()) return; // stopping with nothing left
            job = std::move(_jobs.front());
            _jobs.pop_front();
        }
        Finish(std::move(job));
    }
}

void PngWorker::Finish(Job job)
{
    PngResult result = job.file.empty() ? PngCodec::Encode(job.image) : PngCodec::EncodeToFile(job.image, job.file);
    if (!result.ok) Log::Error("Capture: " + result.error);
    Poster poster;
    {
        std::lock_guard lock(_mutex);
        poster = _poster;
        if (!poster) _finished.push_back({ std::move(result), std::move(job.done) });
    }
    if (poster) {
        poster([r = std::move(result), done = std::move(job.done)]() {
            if (done) done(r);
        });
    }
    {
        std::lock_guard lock(_mutex);
        // Lowered only after the result was posted or stored, so DeliverFinished finds it once
        // WaitIdle returns. With a poster, the callback itself may still be waiting to run.
        --_busy;
    }
    _idle.notify_all();
}

} // namespace quill
