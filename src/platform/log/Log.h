// The engine log: two levels (a plain line and an error line), written to standard error and
// to any sinks that tests or tools attach.
//
// Error policy of the engine, in one place:
// - programmer errors are assertions that say what went wrong;
// - where callers expect index or argument errors, use .at() and std::invalid_argument;
// - expected failures (a missing file, bad data, a device that will not open) log one tagged
//   error line and return usable data (none, empty, false) so the app keeps running;
// - loaders return a result with a status and a description instead of throwing on bad data.
#pragma once

#include <functional>
#include <mutex>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace quill {

enum class LogLevel { Info, Error };

struct LogLine {
    LogLevel level = LogLevel::Info;
    std::string text;
};

class Log {
public:
    using Sink = std::function<void(const LogLine&)>;

    static void Info(std::string_view text);
    static void Error(std::string_view text);
    static void Write(LogLevel level, std::string_view text); // control characters escaped
    static std::string OneLine(std::string_view text); // the escaping Write applies

    static int AddSink(Sink sink); // returns an id for RemoveSink
    static void RemoveSink(int id);
    static void SetEchoToStderr(bool on); // on by default

private:
    static std::mutex& Mutex();
};

// Collects every line logged while it lives; the tests' way to read the log back.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<LogLine> Lines() const;
    std::vector<std::string> Errors() const;
    std::vector<std::string> Infos() const;
    bool Contains(std::string_view substring) const; // in any line of either level
    int Count(std::string_view substring) const;
    void Clear();

private:
    int _sinkId = -1;
    mutable std::mutex _mutex;
    std::vector<LogLine> _lines;
};

// Sends the log to a stream while it lives, instead of standard error: the command-line tools
// print their log lines on the error stream they were handed.
class LogToStream {
public:
    explicit LogToStream(std::ostream& out);
    ~LogToStream();
    LogToStream(const LogToStream&) = delete;
    LogToStream& operator=(const LogToStream&) = delete;

private:
    int _sinkId = -1;
};

} // namespace quill
