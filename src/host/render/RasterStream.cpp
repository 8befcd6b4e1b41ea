// The stream's thread: draws what is ready, sleeps when it has caught up, and rests when told
// to stop. The ready count and the sleeping flag are sequentially consistent, so a publish and
// a thread going to sleep always see each other.
#include "host/render/RasterStream.h"

#include "platform/log/Trace.h"

#include <SDL.h>

namespace quill {

RasterStream::RasterStream()
    : _thread([this] { Loop(); })
{
}

RasterStream::~RasterStream()
{
    if (_running) Stop();
    {
        std::lock_guard lock(_mutex);
        _quit = true;
    }
    _wake.notify_all();
    _thread.join();
}

void RasterStream::Begin(Step step)
{
    std::lock_guard lock(_mutex);
    _step = std::move(step);
    _ready = 0;
    _stop = false;
    _active = true;
    _running = true;
    _wake.notify_all();
}

void RasterStream::Publish(size_t ready)
{
    _ready.store(ready);
    if (_sleeping.load()) {
        std::lock_guard lock(_mutex);
        _wake.notify_all();
    }
}

size_t RasterStream::Stop()
{
    if (!_running) return 0;
    _stop = true;
    std::unique_lock lock(_mutex);
    _wake.notify_all();
    _rested.wait(lock, [this] { return !_active; });
    _running = false;
    return _done;
}

void RasterStream::Loop()
{
    Trace::NameThread("raster stream");
    for (;;) {
        {
            std::unique_lock lock(_mutex);
            _wake.wait(lock, [this] { return _quit || _active; });
            if (_quit) break;
        }
        // Draw what is ready, without the lock (the owner only appends behind it), until told
        // to stop; the owner then draws the rest.
        size_t done = 0;
        Trace::Scope span("draw stream", "job");
        while (!_stop.load()) {
            if (done < _ready.load()) {
                _step(done++);
                continue;
            }
            std::unique_lock lock(_mutex);
            _sleeping = true;
            _wake.wait(lock, [&] { return _stop.load() || _ready.load() > done; });
            _sleeping = false;
        }
        std::lock_guard lock(_mutex);
        _done = done;
        _active = false;
        _rested.notify_all();
    }
    SDL_TLSCleanup(); // SDL keeps per-thread error text; give it back before the thread ends
}

} // namespace quill
