// Encodes captured images as PNG on a worker thread: a full 1080 x 1920 frame takes far longer
// than a frame to encode, so the main thread only hands the image over and gets the result back.
// Results are handed back on the main thread: through the poster set with SetPoster (the
// engine's main-thread dispatcher), or by DeliverFinished() when no poster is set.
#pragma once

#include "platform/capture/PngCodec.h"
#include "platform/capture/RgbaImage.h"

#include <condition_variable>
#include <deque>
#include <filesystem>
#include <functional>
#include <mutex>
#include <thread>

namespace quill {

class PngWorker {
public:
    using Done = std::function<void(const PngResult&)>;
    using Poster = std::function<void(std::function<void()>)>; // must be callable from any thread

    PngWorker();
    ~PngWorker(); // finishes the queued jobs, then joins; undelivered results are dropped
    PngWorker(const PngWorker&) = delete;
    PngWorker& operator=(const PngWorker&) = delete;

    // Queues the image; an empty file path encodes to bytes only. done may be empty.
    void Encode(RgbaImage image, std::filesystem::path file, Done done);

    // The app's worker: results come back through the engine's main-thread dispatcher.
    static PngWorker& Shared();

    void SetPoster(Poster poster); // empty: results wait for DeliverFinished
    int DeliverFinished(); // main thread: runs the waiting results' callbacks, returns how many
    int Pending() const; // queued or encoding, not yet handed back
    void WaitIdle(); // blocks until nothing is queued or encoding

private:
    struct Job {
        RgbaImage image;
        std::filesystem::path file;
        Done done;
    };
    struct Finished {
        PngResult result;
        Done done;
    };
    void Run();
    void Finish(Job job); // encodes one job and hands its result back

    mutable std::mutex _mutex;
    std::condition_variable _wake;
    std::condition_variable _idle;
    std::deque<Job> _jobs;
    std::deque<Finished> _finished;
    Poster _poster;
    int _busy = 0; // jobs queued or being encoded
    bool _stop = false;
    std::thread _thread;
};

} // namespace quill
