// The analytics SDK: an asynchronous dependency check that completes on a worker thread with a
// status, the default app handle, and events logged by name into a local event log in the data
// folder (analytics.jsonl, one JSON line per event, each written whole with one append).
//
// Supports: a settable check status (--analytics-status, tests), events without parameters,
// reading the log back. Does not: send anything anywhere, parameters, user properties.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace quill {

enum class DependencyStatus {
    Available,
    UnavailableDisabled,
    UnavailableInvalid,
    UnavailableMissing,
    UnavailablePermission,
    UnavailableUpdating,
    UnavailableUpdaterequired,
    UnavailableOther,
};

// The completion of the dependency check. ContinueWith runs its function on the check's worker
// thread once it completes (at once, on the calling thread, when it already has).
class DependencyTask {
public:
    explicit DependencyTask(int id)
        : _id(id)
    {
    }
    DependencyTask(const DependencyTask&) = delete;
    DependencyTask& operator=(const DependencyTask&) = delete;

    int Id() const { return _id; }
    DependencyStatus Result() const; // meaningful once completed
    bool IsCompleted() const;
    std::thread::id CompletedOn() const; // the thread that completed it (none before that)
    void ContinueWith(std::function<void(const DependencyTask&)> continuation);

    void Complete(DependencyStatus status); // the SDK's side, on its worker thread

private:
    const int _id;
    mutable std::mutex _mutex;
    bool _completed = false;
    std::thread::id _completedOn;
    DependencyStatus _status = DependencyStatus::UnavailableOther;
    std::vector<std::function<void(const DependencyTask&)>> _continuations;
};

struct AnalyticsApp {
    std::string name = "[DEFAULT]";
    std::string ToString() const { return "AnalyticsApp(" + name + ")"; }
};

struct EventLog {
    std::vector<std::string> events; // the well-formed event lines, in order
    int malformed = 0; // other lines, not counted as events
};

class Analytics {
public:
    // Main thread: starts the check on a worker thread. The log file is fixed here, from the
    // data folder, so that events logged from the worker need nothing of the main thread's.
    static std::shared_ptr<DependencyTask> CheckAndFixDependenciesAsync();
    static AnalyticsApp DefaultInstance();
    static void LogEvent(std::string_view name); // any thread; one error line when it cannot write

    static void SetStatus(DependencyStatus status); // what the next checks report
    static std::string_view StatusName(DependencyStatus status); // "Available", "UnavailableMissing"...
    static std::optional<DependencyStatus> StatusFromName(std::string_view name);
    static std::vector<std::string> StatusNames();

    static std::filesystem::path LogFile(); // the current data folder's event log
    // Bounded; an absent log is empty. A log that is not a regular file (or is reached through a
    // link), or a data folder that is not a folder, sets error.
    static EventLog ReadLog(const std::filesystem::path& file, std::string& error);
    static bool IsEventLine(std::string_view line); // a line as LogEvent writes it
    // Every started check has completed and run its continuations, or the bound passed (false,
    // one error line; the busy workers are then not waited for).
    static bool WaitIdle(std::chrono::milliseconds bound = std::chrono::milliseconds(2000));
    static void Reset(); // status Available; waits, within WaitIdle's bound, for running checks
};

} // namespace quill
