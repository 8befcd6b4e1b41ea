// The band workers: a generation counter tells them a new job is posted, a count of pending
// bands tells the caller when it is done.
#include "host/RasterBands.h"

#include <SDL.h>

#include <algorithm>

#if defined(__linux__)
#include <sched.h>
#endif

namespace quill {

RasterBands::RasterBands(int bands)
{
    for (int band = 1; band < std::max(1, bands); ++band) _workers.emplace_back([this, band] { Work(band); });
}

RasterBands::~RasterBands()
{
    {
        std::lock_guard lock(_mutex);
        _quit = true;
    }
    _wake.notify_all();
    for (std::thread& t : _workers) t.join();
}

int RasterBands::DefaultCount()
{
    // The cores this process may run on, not all the machine has.
    int cores = static_cast<int>(std::thread::hardware_concurrency());
#if defined(__linux__)
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0) cores = CPU_COUNT(&set);
#endif
    return std::clamp(cores, 1, 4);
}

void RasterBands::Run(const std::function<void(int band)>& job)
{
    if (_workers.empty()) {
        job(0);
        return;
    }
    {
        std::lock_guard lock(_mutex);
        _job = &job;
        _pending = static_cast<int>(_workers.size());
        ++_generation;
    }
    _wake.notify_all();
    job(0);
    std::unique_lock lock(_mutex);
    _done.wait(lock, [this] { return _pending == 0; });
    _job = nullptr;
}

void RasterBands::Work(int band)
{
    std::uint64_t seen = 0;
    for (;;) {
        const std::function<void(int)>* job = nullptr;
        {
            std::unique_lock lock(_mutex);
            _wake.wait(lock, [&] { return _quit || _generation != seen; });
            if (_quit) break;
            seen = _generation;
            job = _job;
        }
        (*job)(band);
        {
            std::lock_guard lock(_mutex);
            --_pending;
        }
        _done.notify_one();
    }
    SDL_TLSCleanup(); // SDL keeps per-thread error text; give it back before the thread ends
}

} // namespace quill
