// The trace's store: one list of spans under a lock (a frame adds a few dozen, the workers a
// few a job) and the names of the threads that added them.
#include "platform/log/Trace.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <mutex>
#include <vector>

namespace quill {

namespace {

// One finished span, with times in microseconds since traceEpoch. The name and category are
// borrowed pointers, so their text must outlive the store.
struct TraceSpan {
    const char* name;
    const char* category;
    double begin;
    double end;
    int thread;
    int frame;
};

// The mutex guards every other field here. The on/off flags live outside as atomics, so a disabled
// trace is detected without taking the lock.
struct TraceStore {
    std::mutex mutex;
    std::vector<TraceSpan> spans;
    // Names survive Start and Stop, which clear spans only, so a thread named once keeps its name
    // in later traces.
    std::vector<std::pair<int, std::string>> threadNames;
    std::size_t maxEvents = Trace::DefaultMaxEvents;
    std::size_t dropped = 0;
};

std::atomic<bool> traceOn { false };
std::atomic<bool> phasesTimed { false };
std::atomic<int> phaseThread { 0 }; // the thread whose frames are timed: BeginFrame's
std::atomic<int> traceFrame { -1 }; // read by the workers for their spans
// Has no lock: only the thread that last called BeginFrame adds to it, which the Phase destructor
// checks by thread id.
std::vector<Trace::PhaseTime> phaseTimes;
std::atomic<int> nextTraceThread { 1 };

TraceStore& Store()
{
    static TraceStore store;
    return store;
}

// Gives each thread a small number on its first call, counting from 1. Since phaseThread starts at
// 0, no thread matches it before the first BeginFrame.
int ThisTraceThread()
{
    thread_local const int id = nextTraceThread.fetch_add(1);
    return id;
}

// Times are measured from here on a steady clock, so they are not negative and -1 can mean "not
// started" in Phase and Scope.
const std::chrono::steady_clock::time_point traceEpoch = std::chrono::steady_clock::now();

// JSON string contents: quotes, backslashes and control characters escaped.
void AppendEscaped(std::string& out, std::string_view text)
{
    for (const char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            char code[8];
            std::snprintf(code, sizeof code, "\\u%04x", c);
            out += code;
        } else {
            out += c;
        }
    }
}

} // namespace

// The flag is raised last and under the lock, so a thread that sees it on finds the store already
// emptied and the new limit set.
void Trace::Start(std::size_t maxEvents)
{
    TraceStore& store = Store();
    std::lock_guard lock(store.mutex);
    store.spans.clear();
    store.dropped = 0;
    store.maxEvents = maxEvents;
    traceOn.store(true, std::memory_order_relaxed);
}

void Trace::Stop()
{
    traceOn.store(false, std::memory_order_relaxed);
    TraceStore& store = Store();
    std::lock_guard lock(store.mutex);
    // Swapping with an empty vector releases the memory; clear() would keep the capacity.
    std::vector<TraceSpan>().swap(store.spans);
    store.dropped = 0;
}

bool Trace::On() { return traceOn.load(std::memory_order_relaxed); }

double Trace::NowMicros()
{
    return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - traceEpoch).count();
}

void Trace::Add(const char* name, const char* category, double beginMicros, double endMicros, int frame)
{
    // Also reached with the trace off, by phases that are measured only for the frame statistics.
    if (!On()) return;
    const int thread = ThisTraceThread();
    TraceStore& store = Store();
    std::lock_guard lock(store.mutex);
    // The earliest spans are the ones kept. With a limit of 2, a third span only raises the
    // dropped count to 1.
    if (store.spans.size() >= store.maxEvents) {
        ++store.dropped;
        return;
    }
    store.spans.push_back({ name, category, beginMicros, endMicros, thread, frame });
}

void Trace::NameThread(std::string_view name)
{
    const int thread = ThisTraceThread();
    TraceStore& store = Store();
    std::lock_guard lock(store.mutex);
    for (auto& [id, text] : store.threadNames) {
        if (id == thread) {
            text = name;
            return;
        }
    }
    store.threadNames.emplace_back(thread, std::string(name));
}

std::size_t Trace::Kept()
{
    TraceStore& store = Store();
    std::lock_guard lock(store.mutex);
    return store.spans.size();
}

std::size_t Trace::Dropped()
{
    TraceStore& store = Store();
    std::lock_guard lock(store.mutex);
    return store.dropped;
}

// Holds the lock while building the whole text, so threads adding spans wait until it is done.
std::string Trace::Json()
{
    TraceStore& store = Store();
    std::lock_guard lock(store.mutex);
    std::string out;
    out.reserve(store.spans.size() * 110 + 256);
    out += "{\"displayTimeUnit\":\"ms\",\"otherData\":{\"dropped_spans\":" + std::to_string(store.dropped)
        + "},\n\"traceEvents\":[\n";
    // This entry is always written and has no leading comma, so each later one can begin with a
    // comma and the list stays valid JSON.
    out += "{\"name\":\"process_name\",\"ph\":\"M\",\"pid\":1,\"tid\":0,\"args\":{\"name\":\"quillmere\"}}";
    for (const auto& [id, text] : store.threadNames) {
        out += ",\n{\"name\":\"thread_name\",\"ph\":\"M\",\"pid\":1,\"tid\":" + std::to_string(id)
            + ",\"args\":{\"name\":\"";
        AppendEscaped(out, text);
        out += "\"}}";
    }
    char numbers[160];
    for (const TraceSpan& s : store.spans) {
        out += ",\n{\"name\":\"";
        AppendEscaped(out, s.name);
        out += "\",\"cat\":\"";
        AppendEscaped(out, s.category);
        // An "X" event carries its start and duration together, in microseconds: a span from 1500
        // to 1750.5 gives ts 1500.000 and dur 250.500. An end before the beginning gives a
        // duration of 0.
        std::snprintf(numbers, sizeof numbers, "\",\"ph\":\"X\",\"pid\":1,\"tid\":%d,\"ts\":%.3f,\"dur\":%.3f",
            s.thread, s.begin, s.end > s.begin ? s.end - s.begin : 0.0);
        out += numbers;
        if (s.frame >= 0) out += ",\"args\":{\"frame\":" + std::to_string(s.frame) + "}";
        out += '}';
    }
    out += "\n]}\n";
    return out;
}

bool Trace::WriteFile(const std::filesystem::path& file, std::string_view text)
{
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    if (out) out.write(text.data(), static_cast<std::streamsize>(text.size()));
    // Closing flushes the buffered bytes, so a write that fails only then still shows in the
    // stream state returned below.
    if (out) out.close();
    return static_cast<bool>(out);
}

bool Trace::Write(const std::filesystem::path& file, std::string& error)
{
    if (WriteFile(file, Json())) return true;
    error = "cannot write the trace to " + file.string();
    return false;
}

void Trace::TimePhases(bool on) { phasesTimed.store(on, std::memory_order_relaxed); }

// Call it on the thread whose phases are to be timed, before they end: it makes that thread the
// timed one and discards the previous frame's times.
void Trace::BeginFrame(int frame)
{
    traceFrame.store(frame, std::memory_order_relaxed);
    phaseThread.store(ThisTraceThread(), std::memory_order_relaxed);
    phaseTimes.clear();
}

int Trace::Frame() { return traceFrame.load(std::memory_order_relaxed); }

const std::vector<Trace::PhaseTime>& Trace::PhaseTimes() { return phaseTimes; }

// Reads the clock when either timing or tracing is on, since the destructor serves both from the
// one start time.
Trace::Phase::Phase(const char* name)
    : _name(name)
    , _begin(phasesTimed.load(std::memory_order_relaxed) || On() ? NowMicros() : -1)
{
}

Trace::Phase::~Phase()
{
    if (_begin < 0) return;
    const double end = NowMicros();
    // The span carries the frame number current when the phase ends.
    Add(_name, "phase", _begin, end, Frame());
    // Another thread's phase (a picture awaited while drawing a strip) is traced, not timed.
    if (!phasesTimed.load(std::memory_order_relaxed)
        || ThisTraceThread() != phaseThread.load(std::memory_order_relaxed))
        return;
    const double ms = (end - _begin) / 1000.0;
    for (PhaseTime& p : phaseTimes) {
        // Equal literals may have different addresses, so the text is compared when the pointers
        // differ. Phases of the same name add up: 2.0 ms and 1.5 ms in one frame become a single
        // 3.5 ms entry.
        if (p.name == _name || std::strcmp(p.name, _name) == 0) {
            p.ms += ms;
            return;
        }
    }
    phaseTimes.push_back({ _name, ms });
}

// The caller's frame number is stored now, so a job keeps it even if the main thread has moved on
// by the time it ends.
Trace::Scope::Scope(const char* name, const char* category, int frame)
    : _name(name)
    , _category(category)
    , _frame(frame)
    , _begin(On() ? NowMicros() : -1)
{
}

Trace::Scope::~Scope()
{
    // A trace started midway does not record this scope, because its beginning was not measured;
    // one stopped midway makes Add discard it.
    if (_begin >= 0) Add(_name, _category, _begin, NowMicros(), _frame);
}

} // namespace quill
