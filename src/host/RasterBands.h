// Runs one job over several horizontal bands of the screen at once: the calling thread takes
// band 0 and worker threads the others. The workers start with the object, wait between jobs
// and stop with it.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace quill {

class RasterBands {
public:
    explicit RasterBands(int bands); // at least one
    ~RasterBands();
    RasterBands(const RasterBands&) = delete;
    RasterBands& operator=(const RasterBands&) = delete;

    int Count() const { return static_cast<int>(_workers.size()) + 1; }
    // Calls job(band) once for every band, concurrently, and returns when all have returned.
    void Run(const std::function<void(int band)>& job);

    static int DefaultCount(); // one per core, at most four

private:
    void Work(int band);

    std::vector<std::thread> _workers;
    std::mutex _mutex;
    std::condition_variable _wake;
    std::condition_variable _done;
    const std::function<void(int)>* _job = nullptr;
    std::uint64_t _generation = 0;
    int _pending = 0;
    bool _quit = false;
};

} // namespace quill
