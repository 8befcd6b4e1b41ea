// Spans of work on every thread while a trace is on (a frame's phases, the workers' jobs),
// written as Chrome trace-event JSON, which Perfetto and chrome://tracing open. Off, a span costs
// one relaxed load. Names are string literals: a span keeps the pointer, never a copy.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace quill {

class Trace {
public:
    static constexpr std::size_t DefaultMaxEvents = 1u << 20; // about 32 MB of spans; later ones are counted, not kept

    static void Start(std::size_t maxEvents = DefaultMaxEvents); // drops what an earlier trace kept
    static void Stop(); // stops recording and drops what was kept
    static bool On();
    static double NowMicros(); // a steady clock, microseconds since the process began tracing time

    // A finished span of this thread. `frame` is the main thread's frame number, -1 for none.
    static void Add(const char* name, const char* category, double beginMicros, double endMicros, int frame = -1);
    static void NameThread(std::string_view name); // shown beside this thread's spans

    static std::size_t Kept();
    static std::size_t Dropped(); // spans past the limit
    static std::string Json();
    static bool Write(const std::filesystem::path& file, std::string& error);
    static bool WriteFile(const std::filesystem::path& file, std::string_view text); // whole, or false

    // The main thread's phases of the current frame: what each took, for the frame statistics.
    // A phase is traced while the trace is on, and timed while timing is on.
    struct PhaseTime {
        const char* name;
        double ms;
    };
    static void TimePhases(bool on);
    static void BeginFrame(int frame); // clears the phase times; the frame number goes into the spans
    static int Frame(); // the frame begun last, -1 before the first
    static const std::vector<PhaseTime>& PhaseTimes();

    // A phase of the main thread's frame, from construction to destruction; on another thread
    // it is traced only.
    class Phase {
    public:
        explicit Phase(const char* name);
        ~Phase();
        Phase(const Phase&) = delete;
        Phase& operator=(const Phase&) = delete;

    private:
        const char* _name = nullptr;
        double _begin = -1; // negative: neither traced nor timed
    };

    // A span from construction to destruction; when the trace is off it reads no clock.
    class Scope {
    public:
        Scope(const char* name, const char* category, int frame = -1);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        const char* _name = nullptr;
        const char* _category = nullptr;
        int _frame = -1;
        double _begin = -1; // negative: the trace was off when it began
    };
};

} // namespace quill
