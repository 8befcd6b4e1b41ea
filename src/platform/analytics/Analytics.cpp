/*
 * Appends named events as JSON lines to a log in the data folder, and reads such a log back,
 * sorting its lines into well-formed and malformed. CheckAndFixDependenciesAsync has to run before
 * LogEvent, because it sets the log path; it also hands out a task that completes with the status
 * last given to SetStatus. The path, the status and the worker threads are shared behind one
 * mutex, while each task guards its own result and continuations. WaitIdle collects the workers,
 * and Reset clears the path, so logging then needs a new check.
 */
#include "platform/analytics/Analytics.h"

#include "platform/device/Device.h"
#include "platform/dispatch/WorkerThreads.h"
#include "platform/log/Log.h"
#include "platform/resources/DataFile.h"

#include <array>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace quill {

namespace {

// The order must follow the values of DependencyStatus: StatusName indexes this table with the
// enum value and StatusFromName casts the index back.
constexpr std::array<std::string_view, 8> Names = {
    "Available",
    "UnavailableDisabled",
    "UnavailableInvalid",
    "UnavailableMissing",
    "UnavailablePermission",
    "UnavailableUpdating",
    "UnavailableUpdaterequired",
    "UnavailableOther",
};

constexpr std::uintmax_t MaxLogBytes = 16u << 20; // what ReadLog reads at most
constexpr size_t MaxEventName = 100;

struct SdkState {
    std::mutex mutex;
    std::condition_variable idle;
    DependencyStatus status = DependencyStatus::Available;
    std::filesystem::path logFile;
    std::vector<std::thread> workers;
    int running = 0; // workers that have not finished their continuations yet
    int nextTask = 1;
};
// Never destroyed: a worker that outlives its bounded wait at exit may still touch it.
SdkState& S()
{
    static SdkState* state = new SdkState;
    return *state;
}

std::string JsonString(std::string_view text)
{
    std::string out = "\"";
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", c);
            out += buf;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

} // namespace

// DependencyTask

DependencyStatus DependencyTask::Result() const
{
    std::lock_guard lock(_mutex);
    return _status;
}

bool DependencyTask::IsCompleted() const
{
    std::lock_guard lock(_mutex);
    return _completed;
}

std::thread::id DependencyTask::CompletedOn() const
{
    std::lock_guard lock(_mutex);
    return _completedOn;
}

void DependencyTask::ContinueWith(std::function<void(const DependencyTask&)> continuation)
{
    {
        std::lock_guard lock(_mutex);
        if (!_completed) {
            _continuations.push_back(std::move(continuation));
            return;
        }
    }
    // Runs on the caller's thread when the task is already complete, and outside the lock, because
    // a continuation that calls Result() locks the same mutex.
    continuation(*this);
}

void DependencyTask::Complete(DependencyStatus status)
{
    std::vector<std::function<void(const DependencyTask&)>> continuations;
    {
        std::lock_guard lock(_mutex);
        _status = status;
        _completed = true;
        _completedOn = std::this_thread::get_id();
        // Setting _completed and taking the list under one lock means a continuation added at the
        // same moment is either in this list or sees the flag and runs itself, so none is lost or
        // run twice.
        continuations.swap(_continuations);
    }
    for (auto& c : continuations)
        c(*this);
}

// Analytics

std::shared_ptr<DependencyTask> Analytics::CheckAndFixDependenciesAsync()
{
    SdkState& s = S();
    std::lock_guard lock(s.mutex);
    s.logFile = Device::DataFolder() / "analytics.jsonl";
    auto task = std::make_shared<DependencyTask>(s.nextTask++);
    // Copied now, so a later SetStatus does not alter a check already started.
    DependencyStatus status = s.status;
    // The check completes on its own worker thread, as the real one does (at once where there are
    // no threads).
    if constexpr (WorkerThreads::Available) {
        // Counted before the thread exists and under the lock, so WaitIdle cannot see zero while
        // this worker is still to run.
        ++s.running;
        s.workers.emplace_back([task, status] {
            // Runs the continuations without holding the shared mutex, so one of them may call
            // LogEvent, which takes it. The count drops only after they return.
            task->Complete(status);
            std::lock_guard done(S().mutex);
            --S().running;
            S().idle.notify_all();
        });
    } else {
        // The shared mutex is held here, but the task has not been handed out yet, so it has no
        // continuations to run.
        task->Complete(status);
    }
    return task;
}

AnalyticsApp Analytics::DefaultInstance() { return AnalyticsApp {}; }

void Analytics::LogEvent(std::string_view name)
{
    std::filesystem::path file;
    {
        std::lock_guard lock(S().mutex);
        file = S().logFile;
    }
    if (file.empty()) {
        Log::Error("Analytics: no event log yet; '" + std::string(name) + "' not logged");
        return;
    }
    // The limit counts bytes of the name before escaping; IsEventLine likewise counts an escape as
    // one.
    if (name.empty() || name.size() > MaxEventName) {
        Log::Error("Analytics: an event name must have 1 to " + std::to_string(MaxEventName) + " characters");
        return;
    }
    const std::string line = "{\"event\":" + JsonString(name) + ",\"params\":{}}\n";
    std::error_code ec;
    std::filesystem::create_directories(file.parent_path(), ec);
    // One write of the whole line on a file opened for appending: a line is never torn. The
    // open neither waits on a FIFO nor follows a link put in the log's place.
    std::string why;
    const int fd = DataFile::OpenAppend(file, why);
    if (fd < 0) {
        Log::Error("Analytics: cannot open '" + file.string() + "': " + why);
        return;
    }
    ssize_t written = ::write(fd, line.data(), line.size());
    // Saved at once, because close may overwrite errno.
    int writeErrno = errno;
    ::close(fd);
    if (written != static_cast<ssize_t>(line.size()))
        Log::Error("Analytics: cannot write '" + file.string() + "': " + std::strerror(writeErrno));
}

void Analytics::SetStatus(DependencyStatus status)
{
    std::lock_guard lock(S().mutex);
    S().status = status;
}

std::string_view Analytics::StatusName(DependencyStatus status) { return Names.at(static_cast<size_t>(status)); }

std::optional<DependencyStatus> Analytics::StatusFromName(std::string_view name)
{
    for (size_t i = 0; i < Names.size(); ++i) {
        if (Names[i] == name) return static_cast<DependencyStatus>(i);
    }
    return std::nullopt;
}

std::vector<std::string> Analytics::StatusNames() { return { Names.begin(), Names.end() }; }

std::filesystem::path Analytics::LogFile() { return Device::DataFolder() / "analytics.jsonl"; }

namespace {
// A JSON string as the log writes one: escapes of quote, backslash and \u00XX only.
bool ReadJsonString(std::string_view line, size_t& at, size_t& length)
{
    // On success at is left just past the closing quote, and length holds the characters with each
    // escape counted once.
    if (at >= line.size() || line[at] != '"') return false;
    length = 0;
    for (++at; at < line.size(); ++at, ++length) {
        const unsigned char c = static_cast<unsigned char>(line[at]);
        if (c == '"') {
            ++at;
            return true;
        }
        if (c < 0x20) return false;
        if (c != '\\') continue;
        if (++at >= line.size()) return false;
        if (line[at] == 'u') {
            if (line.size() - at < 5) return false;
            for (size_t i = 1; i <= 4; ++i)
                if (!std::isxdigit(static_cast<unsigned char>(line[at + i]))) return false;
            // Stops on the last hex digit; the loop's own step moves past it.
            at += 4;
        } else if (line[at] != '"' && line[at] != '\\') {
            return false;
        }
    }
    return false;
}
} // namespace

bool Analytics::IsEventLine(std::string_view line)
{
    constexpr std::string_view head = "{\"event\":", tail = ",\"params\":{}}";
    if (!line.starts_with(head) || !line.ends_with(tail)) return false;
    size_t at = head.size(), length = 0;
    if (!ReadJsonString(line, at, length) || length == 0 || length > MaxEventName) return false;
    // The name must end exactly where the tail begins. For the event "a" the head is 9 long, the
    // quoted name ends at 12, and the line of 25 less the tail of 13 is also 12.
    return at == line.size() - tail.size();
}

// error is written only on failure and not cleared here, so the caller should pass it in empty.
EventLog Analytics::ReadLog(const std::filesystem::path& file, std::string& error)
{
    EventLog log;
    const std::string shown = "'" + file.string() + "'";
    // Absent (no event yet, or no data folder yet) is an empty log; anything else in its place,
    // or a folder that is no folder, is refused with its reason.
    const std::filesystem::path folder = file.parent_path().empty() ? "." : file.parent_path();
    struct stat st { };
    if (::lstat(file.c_str(), &st) != 0) {
        // Kept before the stat calls below can change errno.
        const int why = errno;
        struct stat f { };
        if (why == ENOTDIR || (::stat(folder.c_str(), &f) == 0 && !S_ISDIR(f.st_mode)))
            error = "analytics: the data folder '" + folder.string() + "' is not a folder";
        else if (why == ENOENT && ::stat(folder.c_str(), &f) != 0 && ::lstat(folder.c_str(), &f) == 0)
            error = "analytics: the data folder '" + folder.string() + "' is a link to nothing";
        else if (why != ENOENT)
            error = "analytics: cannot read " + shown + ": " + std::strerror(why);
        return log;
    }
    std::string why;
    std::optional<std::string> text = DataFile::Read(file, MaxLogBytes, why);
    if (!text) {
        error = "analytics: cannot read " + shown + ": " + why;
        return log;
    }
    std::string_view rest = *text;
    while (!rest.empty()) {
        const size_t end = rest.find('\n');
        std::string_view line = rest.substr(0, end);
        // A last line without a line feed is still checked, and the loop then ends.
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        if (line.empty()) continue;
        if (IsEventLine(line))
            log.events.emplace_back(line);
        else
            ++log.malformed;
    }
    return log;
}

bool Analytics::WaitIdle(std::chrono::milliseconds bound)
{
    std::vector<std::thread> workers;
    bool idle = false;
    {
        std::unique_lock lock(S().mutex);
        // The wait releases the mutex, which workers need to lower the count. Called from a
        // continuation on a worker, it waits out the whole bound, since that worker is still
        // counted.
        idle = S().idle.wait_for(lock, bound, [] { return S().running == 0; });
        // Taken under the lock even after a timeout, so a thread is joined or detached by one
        // caller only.
        workers.swap(S().workers);
    }
    for (auto& w : workers) {
        if (idle) {
            w.join();
        } else {
            w.detach(); // still busy past the bound: left to finish, or to end with the process
        }
    }
    if (!idle)
        Log::Error("Analytics: a worker is still busy after " + std::to_string(bound.count()) + " ms; not waited for");
    return idle;
}

void Analytics::Reset()
{
    WaitIdle();
    std::lock_guard lock(S().mutex);
    S().status = DependencyStatus::Available;
    S().logFile.clear();
}

} // namespace quill
