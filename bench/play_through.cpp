// A whole play-through of the app as a person meets it (bench/play_through.script: every
// screen, popup, ad and sheet once, from a fresh install), each run a new process, and what it
// costs beside its goals:
//   - the frames: p50, p99 and the longest, from the host's --frame-stats, headless and (with a
//     display, e.g. under xvfb-run) in a window; goal: none over 16.7 ms, p99 under 8 ms;
//   - memory, the peak resident set of each process: headless at the menu (32 MiB), a headless
//     play-through (64 MiB), an idle menu in a window (64 MiB), a window play-through (96 MiB),
//     beside the minimal SDL2 programs';
//   - start-up to the menu, a new process against the minimal SDL2 program (goal: within 1.25x).
// The cores are the caller's: taskset -c 2,3 build/bench/bench_play_through [--runs N] [--pairs N]
#include "support/BenchSupport.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <json/json.h>
#include <string>
#include <sys/resource.h>
#include <vector>

using bench::Median;
using bench::RunProcess;
namespace fs = std::filesystem;

namespace {

struct ProcessRun {
    bool ok = false;
    double peakMiB = 0;
};

// One run of a program in `folder`, its output thrown away; its peak resident set from wait4.
ProcessRun RunMeasured(std::vector<std::string> args, const fs::path& folder)
{
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        if (chdir(folder.c_str()) != 0) _exit(127);
        const int quiet = open("/dev/null", O_WRONLY);
        dup2(quiet, 1);
        dup2(quiet, 2);
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    rusage usage {};
    if (pid < 0 || wait4(pid, &status, 0, &usage) != pid) return {};
    return { WIFEXITED(status) && WEXITSTATUS(status) == 0, usage.ru_maxrss / 1024.0 };
}

Json::Value ReadJson(const fs::path& file)
{
    std::ifstream in(file);
    Json::Value root;
    return in && Json::parseFromStream(Json::CharReaderBuilder(), in, &root, nullptr) ? root : Json::Value();
}

struct Range {
    std::vector<double> values;
    void Add(double v) { values.push_back(v); }
    double Min() const { return values.empty() ? 0 : *std::min_element(values.begin(), values.end()); }
    double Max() const { return values.empty() ? 0 : *std::max_element(values.begin(), values.end()); }
    double Mid() const { return Median(values); }
    std::string Text(const char* unit) const
    {
        char line[96];
        const char* format = *unit ? "%.2f %s (%.2f-%.2f over %zu runs)" : "%.0f%s (%.0f-%.0f over %zu runs)";
        std::snprintf(line, sizeof line, format, Mid(), unit, Min(), Max(), values.size());
        return line;
    }
};

const char* Met(bool met) { return met ? "met" : "NOT met"; }

// The play-through, `runs` times from a fresh data folder: the frames' figures and the memory.
void PlayThrough(const fs::path& work, bool window, int runs)
{
    Range p50, p99, longest, over, peak;
    Json::Value worst;
    double worstMs = -1;
    int frames = 0;
    for (int i = 0; i < runs; ++i) {
        fs::remove_all(work / "data");
        fs::remove(work / "stats.json");
        std::vector<std::string> args { QUILL_HOST_PROGRAM, "--permission", "grant", "--data-dir", "data", "--script",
            "play_through.script", "--frame-stats", "stats.json" };
        if (!window) args.insert(args.begin() + 1, "--headless");
        const ProcessRun run = RunMeasured(args, work);
        const Json::Value stats = ReadJson(work / "stats.json");
        if (!run.ok || !stats.isMember("frames")) {
            std::printf("play-through%s: run %d failed (run it by hand in %s to see why)\n",
                window ? " in a window" : ", headless", i + 1, work.c_str());
            return;
        }
        frames = stats["frames"].asInt();
        p50.Add(stats["p50_ms"].asDouble());
        p99.Add(stats["p99_ms"].asDouble());
        longest.Add(stats["max_ms"].asDouble());
        over.Add(stats["over_16_7_ms"].asDouble());
        peak.Add(run.peakMiB);
        if (stats["max_ms"].asDouble() > worstMs) {
            worstMs = stats["max_ms"].asDouble();
            worst = stats["longest"];
        }
    }
    const char* where = window ? "in a window" : "headless";
    std::printf("play-through %s, %d frames: p50 %s, p99 %s (goal: under 8 ms): %s\n", where, frames,
        p50.Text("ms").c_str(), p99.Text("ms").c_str(), Met(p99.Max() < 8));
    std::printf("play-through %s: longest frame %s, frames over 16.7 ms %s (goal: none over 16.7 ms): %s\n", where,
        longest.Text("ms").c_str(), over.Text("").c_str(), Met(longest.Max() <= 1000.0 / 60.0));
    std::printf("  the longest frames of the worst run:");
    for (const Json::Value& f : worst) {
        std::string phases;
        for (const std::string& name : f["phases"].getMemberNames())
            if (f["phases"][name].asDouble() >= 0.5)
                phases += (phases.empty() ? "" : ", ") + name + " "
                    + std::to_string(f["phases"][name].asDouble()).substr(0, 4);
        std::printf("\n    frame %d: %.2f ms (%s)", f["frame"].asInt(), f["ms"].asDouble(), phases.c_str());
    }
    std::printf("\n");
    const double goal = window ? 96 : 64;
    std::printf("peak memory, a play-through %s: %s (goal: at most %.0f MiB): %s\n", where, peak.Text("MiB").c_str(),
        goal, Met(peak.Max() <= goal));
}

// The menu left alone for `frames` frames, the policy accepted before: the peak memory.
void IdleMenu(const fs::path& work, bool window, int runs, double minimalMiB)
{
    Range peak;
    fs::remove_all(work / "menu");
    if (RunProcess({ QUILL_HOST_PROGRAM, "--data-dir", (work / "menu").string(), "prefs", "set",
            "PrivacyPolicyAccepted", "1" })
        < 0) {
        std::printf("idle menu: cannot store the policy's acceptance\n");
        return;
    }
    for (int i = 0; i < runs; ++i) {
        // Headless, 300 frames at the fixed step run as fast as they can, while the workers decode
        // the rest of the scene; in a window they are paced, five seconds.
        std::vector<std::string> args { QUILL_HOST_PROGRAM, "--data-dir", "menu", "--frames", "300" };
        if (!window) args.insert(args.begin() + 1, "--headless");
        const ProcessRun run = RunMeasured(args, work);
        if (!run.ok) {
            std::printf("idle menu: a run failed\n");
            return;
        }
        peak.Add(run.peakMiB);
    }
    const double goal = window ? 64 : 32;
    std::printf("peak memory, the menu for 300 frames %s: %s, minimal SDL2 %s program %.2f MiB (goal: at most %.0f "
                "MiB): %s\n",
        window ? "in a window" : "headless", peak.Text("MiB").c_str(), window ? "window" : "headless", minimalMiB, goal,
        Met(peak.Max() <= goal));
}

void StartUp(const fs::path& work, int pairs)
{
    const std::string menu = (work / "menu").string();
    const bench::PairMedians reused = bench::TimePairs(pairs, QUILL_MINIMAL_PROGRAM, [&] {
        return RunProcess({ QUILL_HOST_PROGRAM, "--headless", "--frames", "2", "--data-dir", menu });
    });
    const fs::path fresh = work / "fresh";
    const bench::PairMedians first = bench::TimePairs(pairs, QUILL_MINIMAL_PROGRAM, [&] {
        std::error_code ignored;
        fs::remove_all(fresh, ignored);
        return RunProcess({ QUILL_HOST_PROGRAM, "--headless", "--frames", "1", "--data-dir", fresh.string() });
    });
    if (!reused.ok || !first.ok) {
        std::printf("start-up: a run failed\n");
        return;
    }
    std::printf("start-up to the menu's first frame, a new process, reused data folder: host %.2f ms, minimal SDL2 "
                "program %.2f ms (medians of %zu pairs): %.2fx pair by pair (goal: within 1.25x): %s\n",
        reused.host, reused.minimal, reused.pairs, reused.ratio, Met(reused.ratio <= 1.25));
    std::printf("start-up to the policy popup's first frame, a new process, fresh data folder: host %.2f ms, minimal "
                "SDL2 program %.2f ms (medians of %zu pairs): %.2fx pair by pair (goal: within 1.25x): %s\n",
        first.host, first.minimal, first.pairs, first.ratio, Met(first.ratio <= 1.25));
}

} // namespace

int main(int argc, char** argv)
{
    int runs = 3, pairs = 20;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string name = argv[i];
        if (name == "--runs") runs = std::max(1, std::atoi(argv[i + 1]));
        if (name == "--pairs") pairs = std::max(1, std::atoi(argv[i + 1]));
    }
    const fs::path work = fs::temp_directory_path() / ("quill_bench_play_through_" + std::to_string(getpid()));
    fs::create_directories(work);
    fs::copy_file(fs::path(QUILL_SOURCE_DIR) / "bench/play_through.script", work / "play_through.script");
    fs::copy_file(fs::path(QUILL_SOURCE_DIR) / "tests/data/audio/voice.wav", work / "voice.wav"); // the microphone's

    cpu_set_t cores;
    CPU_ZERO(&cores);
    sched_getaffinity(0, sizeof cores, &cores);
    std::printf("on %d cores, %d runs each\n", CPU_COUNT(&cores), runs);

    const ProcessRun minimal = RunMeasured({ QUILL_MINIMAL_PROGRAM }, work);
    PlayThrough(work, false, runs);
    IdleMenu(work, false, runs, minimal.peakMiB);
    const char* display = std::getenv("DISPLAY");
    if (display && *display) {
        const ProcessRun minimalWindow = RunMeasured({ QUILL_MINIMAL_WINDOW_PROGRAM }, work);
        PlayThrough(work, true, runs);
        IdleMenu(work, true, runs, minimalWindow.ok ? minimalWindow.peakMiB : 0);
    } else {
        std::printf("in a window: no DISPLAY (run it under xvfb-run -s \"-screen 0 1280x1024x24\")\n");
    }
    StartUp(work, pairs);
    std::error_code ignored;
    fs::remove_all(work, ignored);
    return 0;
}
