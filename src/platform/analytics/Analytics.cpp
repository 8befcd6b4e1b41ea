/*
 * Appends named events as JSON lines to a local log and reports a settable dependency status
 * through tasks. The dependency check has to come first: it sets the log path, and LogEvent
 * refuses events until then. One mutex guards the shared state, while file work and continuations
 * on worker threads run outside it. WaitIdle joins those workers, and Reset builds on it to return
 * to the starting state.
 */
#include "platform/analytics/Analytics.h"

#include "platform/device/Device.h"
#include "platform/dispatch/WorkerThreads.h"
#include "platform/log/Log.h"

#include <array>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <thread>
#include <unistd.h>

namespace quill {

namespace {

// Indexed by the numeric value of DependencyStatus in both directions, so the order must follow
// the enum.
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
    DependencyStatus status = DependencyStatus::Available;
    std::filesystem::path logFile;
    std::vector<std::thread> workers;
    int nextTask = 1;
    // Destroying a joinable std::thread terminates the process, so workers that WaitIdle has not
    // collected are joined here.
    ~SdkState()
    {
        for (auto& w : workers)
            if (w.joinable()) w.join();
    }
};
SdkState& S()
{
    static SdkState state;
    return state;
}

std::string JsonString(std::string_view text)
{
    std::string out = "\"";
    // Unsigned matters: where char is signed, the bytes of UTF-8 text would be negative and pass
    // for control characters below 0x20. As it is they are copied unchanged.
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

// Runs the continuation once: on the completing thread if the task is still open, otherwise at
// once on the caller's.
void DependencyTask::ContinueWith(std::function<void(const DependencyTask&)> continuation)
{
    {
        std::lock_guard lock(_mutex);
        if (!_completed) {
            _continuations.push_back(std::move(continuation));
            return;
        }
    }
    // Called without the lock, because a continuation that reads Result would otherwise deadlock.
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
        // Taken out in the same locked step that sets _completed, so a continuation added at that
        // moment is either in this list or run by ContinueWith.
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
    // The status is fixed at the call; a later SetStatus affects the next check.
    DependencyStatus status = s.status;
    // The check completes on its own worker thread, as the real one does (at once where there are
    // no threads).
    if constexpr (WorkerThreads::Available) {
        s.workers.emplace_back([task, status] { task->Complete(status); });
    } else {
        // Runs under the state's mutex, but the task is new and has no continuations yet, so no
        // outside code is called here.
        task->Complete(status);
    }
    return task;
}

AnalyticsApp Analytics::DefaultInstance() { return AnalyticsApp {}; }

void Analytics::LogEvent(std::string_view name)
{
    std::filesystem::path file;
    {
        // The path is copied so that the disk work below does not hold the mutex.
        std::lock_guard lock(S().mutex);
        file = S().logFile;
    }
    if (file.empty()) {
        Log::Error("Analytics: no event log yet; '" + std::string(name) + "' not logged");
        return;
    }
    // The length is counted in bytes, so accented letters in UTF-8 count more than once.
    if (name.empty() || name.size() > MaxEventName) {
        Log::Error("Analytics: an event name must have 1 to " + std::to_string(MaxEventName) + " characters");
        return;
    }
    const std::string line = "{\"event\":" + JsonString(name) + ",\"params\":{}}\n";
    std::error_code ec;
    // A failure is not reported here; the open below then fails and logs it.
    std::filesystem::create_directories(file.parent_path(), ec);
    // One write of the whole line on a file opened for appending: a line is never torn.
    int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) {
        Log::Error("Analytics: cannot open '" + file.string() + "': " + std::strerror(errno));
        return;
    }
    ssize_t written = ::write(fd, line.data(), line.size());
    // Saved before close, which may overwrite errno.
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

// A value outside the table throws std::out_of_range.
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

// Leaves error untouched on success, so the caller should pass it in empty. Blank lines are
// skipped.
std::vector<std::string> Analytics::ReadLog(const std::filesystem::path& file, std::string& error)
{
    std::vector<std::string> lines;
    std::error_code ec;
    // A log not yet written counts as empty, not as an error.
    if (!std::filesystem::exists(file, ec)) return lines;
    auto size = std::filesystem::file_size(file, ec);
    if (ec) {
        error = "analytics: cannot read '" + file.string() + "': " + ec.message();
        return lines;
    }
    if (size > MaxLogBytes) {
        error = "analytics: '" + file.string() + "' is larger than " + std::to_string(MaxLogBytes >> 20) + " MB";
        return lines;
    }
    std::ifstream in(file);
    if (!in) {
        error = "analytics: cannot open '" + file.string() + "'";
        return lines;
    }
    std::string line;
    while (std::getline(in, line))
        if (!line.empty()) lines.push_back(line);
    return lines;
}

// Must not be called from a continuation on a worker, which would then join itself.
void Analytics::WaitIdle()
{
    std::vector<std::thread> workers;
    {
        std::lock_guard lock(S().mutex);
        // The threads are moved out so that joining happens unlocked; a continuation that logs an
        // event needs this mutex to finish.
        workers.swap(S().workers);
    }
    for (auto& w : workers)
        w.join();
}

void Analytics::Reset()
{
    // Comes before the lock, since WaitIdle takes the same mutex. After the reset, events are
    // refused until the next dependency check.
    WaitIdle();
    std::lock_guard lock(S().mutex);
    S().status = DependencyStatus::Available;
    S().logFile.clear();
}

} // namespace quill
