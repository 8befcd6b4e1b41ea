// Log lines go to standard error (errors prefixed "error: ") and to the attached sinks.
#include "platform/log/Log.h"

#include <cstdio>
#include <map>

namespace quill {

namespace {
// Turns each message into one escaped line and hands it to standard error and to every registered
// sink. Info and Error both go through Write, which holds the same mutex that guards sink
// registration and the echo switch. LogCapture and LogToStream are sinks bound to an object's
// lifetime, added in the constructor and removed in the destructor. Since sinks run with that
// mutex held, a sink must not call back into Log, which would lock it twice.
struct LogState {
    std::map<int, Log::Sink> sinks;
    int nextId = 1;
    bool echo = true;
};
LogState& State()
{
    static LogState state;
    return state;
}
} // namespace

std::mutex& Log::Mutex()
{
    static std::mutex mutex;
    return mutex;
}

void Log::Info(std::string_view text) { Write(LogLevel::Info, text); }
void Log::Error(std::string_view text) { Write(LogLevel::Error, text); }

// A log line is one line whatever it quotes: line breaks and other control characters become
// escapes ("\\n", "\\x1b"), so that input cannot split a line or forge one.
std::string Log::OneLine(std::string_view text)
{
    static const char* hex = "0123456789abcdef";
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.remove_suffix(1); // a line's own end
    std::string out;
    out.reserve(text.size());
    for (char ch : text) {
        // Where char is signed, UTF-8 bytes from 0x80 up are negative and would compare below
        // 0x20; unsigned, they pass through unescaped.
        auto c = static_cast<unsigned char>(ch);
        if (c >= 0x20 && c != 0x7f) {
            out += ch;
        } else if (c == '\t') {
            out += ch;
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else {
            out += "\\x";
            // High half first: 0x1b gives 1, then b.
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

void Log::Write(LogLevel level, std::string_view text)
{
    // Escaping needs no shared state, so it is done before the lock is taken.
    LogLine line { level, OneLine(text) };
    std::lock_guard lock(Mutex());
    LogState& state = State();
    if (state.echo) {
        std::fprintf(stderr, "%s%s\n", level == LogLevel::Error ? "error: " : "", line.text.c_str());
    }
    for (auto& [id, sink] : state.sinks) {
        sink(line);
    }
}

int Log::AddSink(Sink sink)
{
    std::lock_guard lock(Mutex());
    // Ids are not reused, so removing an old one cannot hit a newer sink. The map is ordered by
    // id, so sinks run in the order they were added.
    int id = State().nextId++;
    State().sinks.emplace(id, std::move(sink));
    return id;
}

void Log::RemoveSink(int id)
{
    std::lock_guard lock(Mutex());
    State().sinks.erase(id);
}

void Log::SetEchoToStderr(bool on)
{
    std::lock_guard lock(Mutex());
    State().echo = on;
}

LogCapture::LogCapture()
{
    // The sink takes _mutex while Log's mutex is held, so methods here must not log while holding
    // _mutex: the opposite order could deadlock.
    _sinkId = Log::AddSink([this](const LogLine& line) {
        std::lock_guard lock(_mutex);
        _lines.push_back(line);
    });
}

// RemoveSink waits for Log's mutex, so no Write is still inside the callback when the members are
// destroyed.
LogCapture::~LogCapture() { Log::RemoveSink(_sinkId); }

std::vector<LogLine> LogCapture::Lines() const
{
    std::lock_guard lock(_mutex);
    return _lines;
}

std::vector<std::string> LogCapture::Errors() const
{
    std::lock_guard lock(_mutex);
    std::vector<std::string> out;
    for (const LogLine& l : _lines) {
        if (l.level == LogLevel::Error) out.push_back(l.text);
    }
    return out;
}

std::vector<std::string> LogCapture::Infos() const
{
    std::lock_guard lock(_mutex);
    std::vector<std::string> out;
    for (const LogLine& l : _lines) {
        if (l.level == LogLevel::Info) out.push_back(l.text);
    }
    return out;
}

bool LogCapture::Contains(std::string_view substring) const { return Count(substring) > 0; }

int LogCapture::Count(std::string_view substring) const
{
    std::lock_guard lock(_mutex);
    int n = 0;
    for (const LogLine& l : _lines) {
        // Counts lines, not occurrences: a line containing the text twice adds one.
        if (l.text.find(substring) != std::string::npos) ++n;
    }
    return n;
}

void LogCapture::Clear()
{
    std::lock_guard lock(_mutex);
    _lines.clear();
}

LogToStream::LogToStream(std::ostream& out)
{
    Log::SetEchoToStderr(false);
    // The stream is captured by reference and must outlive this object.
    _sinkId = Log::AddSink(
        [&out](const LogLine& line) { out << (line.level == LogLevel::Error ? "error: " : "") << line.text << "\n"; });
}

LogToStream::~LogToStream()
{
    Log::RemoveSink(_sinkId);
    Log::SetEchoToStderr(true);
}

} // namespace quill
