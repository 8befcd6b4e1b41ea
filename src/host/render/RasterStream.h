// Draws a batch's operations on a thread of its own while the batch is still being recorded, so
// drawing the first of a frame's pictures overlaps preparing the rest (laying out and
// rasterising glyphs). The owner publishes how many operations are ready; Stop returns how far
// the thread got, and the owner draws the rest.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <thread>

namespace quill {

class RasterStream {
public:
    using Step = std::function<void(size_t index)>; // draws operation `index`

    RasterStream();
    ~RasterStream();
    RasterStream(const RasterStream&) = delete;
    RasterStream& operator=(const RasterStream&) = delete;

    void Begin(Step step); // a new batch, nothing ready yet; the thread must be stopped
    void Publish(size_t ready); // operations [0, ready) may be drawn, in order
    size_t Stop(); // waits until the thread rests; how many operations it drew
    bool Running() const { return _running; }

private:
    void Loop();

    std::mutex _mutex;
    std::condition_variable _wake;
    std::condition_variable _rested;
    Step _step;
    std::atomic<size_t> _ready { 0 };
    std::atomic<bool> _sleeping { false };
    std::atomic<bool> _stop { false };
    size_t _done = 0; // under the mutex: how far the thread got
    bool _running = false; // the owner's: between Begin and Stop
    bool _active = false; // under the mutex: the thread is on a batch
    bool _quit = false;
    std::thread _thread; // last: it starts once everything it uses is built
};

} // namespace quill
