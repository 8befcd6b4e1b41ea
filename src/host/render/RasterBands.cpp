// The workers: a generation counter tells them a job is posted, an atomic index hands out its
// parts, and a count of workers still busy tells the caller when it is done.
#include "host/render/RasterBands.h"

#include "platform/device/Device.h"
#include "platform/log/Trace.h"

#include <SDL.h>
#include <algorithm>

namespace quill {

RasterBands::RasterBands(int bands)
{
    for (int i = 1; i < std::max(1, bands); ++i)
        _workers.emplace_back([this] { Work(); });
}

RasterBands::~RasterBands()
{
    {
        std::lock_guard lock(_mutex);
        _quit = true;
    }
    _wake.notify_all();
    for (std::thread& t : _workers)
        t.join();
}

int RasterBands::DefaultCount() { return std::min(Device::UsableCores(), 4); }

void RasterBands::Drain()
{
    for (int i = _next.fetch_add(1); i < _jobs; i = _next.fetch_add(1)) {
        Trace::Scope span("draw strip", "job");
        (*_job)(i);
    }
}

void RasterBands::Run(int jobs, const std::function<void(int)>& job)
{
    if (_workers.empty()) {
        for (int i = 0; i < jobs; ++i)
            job(i);
        return;
    }
    {
        std::lock_guard lock(_mutex);
        _job = &job;
        _jobs = jobs;
        _next = 0;
        _pending = static_cast<int>(_workers.size());
        ++_generation;
    }
    _wake.notify_all();
    Drain();
    std::unique_lock lock(_mutex);
    _done.wait(lock, [this] { return _pending == 0; });
    _job = nullptr;
}

void RasterBands::Work()
{
    Trace::NameThread("raster strips");
    std::uint64_t seen = 0;
    for (;;) {
        {
            std::unique_lock lock(_mutex);
            _wake.wait(lock, [&] { return _quit || _generation != seen; });
            if (_quit) break;
            seen = _generation;
        }
        Drain();
        {
            std::lock_guard lock(_mutex);
            --_pending;
        }
        _done.notify_one();
    }
    SDL_TLSCleanup(); // SDL keeps per-thread error text; give it back before the thread ends
}

} // namespace quill
