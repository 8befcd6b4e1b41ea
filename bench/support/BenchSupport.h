// Small pieces the benchmark programs share: wall-clock milliseconds, a median, a timed run of a
// whole program, host-against-minimal pairs of such runs, a console reporter that keeps each benchmark's fastest
// repetition for ratios printed after the table, and the allocator settings that keep freed memory in the process.
#pragma once

#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <fcntl.h>
#include <malloc.h>
#include <map>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace bench {

inline double MsSince(std::chrono::steady_clock::time_point begin)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count();
}

inline double Median(std::vector<double> v)
{
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Wall time of one run of a program to its exit, output thrown away; negative if it failed.
inline double RunProcess(std::vector<std::string> args)
{
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);
    auto begin = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &quiet, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&quiet);
    int status = 0;
    if (spawned != 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
    return MsSince(begin);
}

// Medians of whole-process pairs: the host's run (negative when it failed) against the minimal
// SDL2 program, which of a pair runs first alternating from pair to pair. One pair more than asked
// runs first, to warm the page cache, and is not counted. The ratio is taken pair by pair: a
// machine whose speed drifts moves both of a pair alike.
struct PairMedians {
    bool ok = false; // every run finished
    double host = 0, minimal = 0, ratio = 0;
    std::size_t pairs = 0;
};
template <class HostRun> PairMedians TimePairs(int pairs, const std::string& minimalProgram, HostRun runHost)
{
    std::vector<double> host, minimal, ratios;
    for (int i = 0; i <= pairs; ++i) {
        double h = 0, m = 0;
        if (i % 2 == 0) {
            h = runHost();
            m = RunProcess({ minimalProgram });
        } else {
            m = RunProcess({ minimalProgram });
            h = runHost();
        }
        if (h < 0 || m < 0) return {};
        if (i > 0) {
            host.push_back(h);
            minimal.push_back(m);
            ratios.push_back(h / m);
        }
    }
    return { true, Median(host), Median(minimal), Median(ratios), ratios.size() };
}

// The fastest repetition of each benchmark (the least disturbed by other work on the machine),
// by name, with "/args" for benchmarks that take arguments.
class FastestRunReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& r : runs) {
            if (r.run_type != Run::RT_Iteration) continue;
            const std::string name = r.run_name.function_name + (r.run_name.args.empty() ? "" : "/" + r.run_name.args);
            auto [it, added] = times.try_emplace(name, r.GetAdjustedRealTime());
            if (!added) it->second = std::min(it->second, r.GetAdjustedRealTime());
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> times;
};

// Keeps freed memory in the process: otherwise whichever side frees its last buffer first hands
// the pages back and pays their faults again next time, which measures the allocator.
inline void KeepFreedMemory()
{
    mallopt(M_MMAP_THRESHOLD, 64 << 20);
    mallopt(M_TRIM_THRESHOLD, 256 << 20);
}

} // namespace bench
