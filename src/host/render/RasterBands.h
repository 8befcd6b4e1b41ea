// Runs the parts of one job (strips of the screen) on several threads at once: the calling
// thread and workers that start with the object, wait between jobs and stop with it.
#pragma once

#include <atomic>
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

    int Count() const { return static_cast<int>(_workers.size()) + 1; } // threads, the caller's included
    // Calls job(i) once for every i in [0, jobs), on all the threads at once, each taking the
    // next index as it finishes one; returns when all have returned.
    void Run(int jobs, const std::function<void(int)>& job);

    static int DefaultCount(); // one per core, at most four

private:
    void Work();
    void Drain();

    std::vector<std::thread> _workers;
    std::mutex _mutex;
    std::condition_variable _wake;
    std::condition_variable _done;
    const std::function<void(int)>* _job = nullptr;
    int _jobs = 0;
    std::atomic<int> _next { 0 };
    std::uint64_t _generation = 0;
    int _pending = 0;
    bool _quit = false;
};

} // namespace quill
