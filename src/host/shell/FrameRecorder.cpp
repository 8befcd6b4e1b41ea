// The host's frame statistics and trace.
#include "host/shell/FrameRecorder.h"

#include "platform/log/Log.h"
#include "platform/log/Trace.h"

namespace quill {

void FrameRecorder::Start(const std::string& statsFile, const std::string& traceFile)
{
    _statsFile = statsFile;
    _traceFile = traceFile;
    // Finish leaves the statistics in place, so Stats() still answers after a run; they are
    // emptied only here.
    _stats.Clear();
    // Phase times go only into the statistics, so a run with just a trace leaves them off.
    Trace::TimePhases(!_statsFile.empty());
    if (!_traceFile.empty()) {
        Trace::Start();
        Trace::NameThread("main");
    }
}

void FrameRecorder::BeginFrame(int frame)
{
    if (!On()) return;
    _frame = frame;
    Trace::BeginFrame(frame);
    _begin = Trace::NowMicros();
}

void FrameRecorder::EndFrame(bool drawn)
{
    if (!On()) return;
    // Read before anything is recorded, so the recorder's own work stays out of the frame's time.
    const double end = Trace::NowMicros();
    Trace::Add(drawn ? "frame" : "frame (not drawn)", "frame", _begin, end, _frame);
    // Microseconds become milliseconds: a span of 16700 is added as 16.7.
    if (!_statsFile.empty()) _stats.Add(_frame, (end - _begin) / 1000.0, drawn, Trace::PhaseTimes());
}

void FrameRecorder::WriteFiles() const
{
    std::string error;
    if (!_statsFile.empty()) {
        if (_stats.Write(_statsFile, error)) {
            Log::Info(
                "Host: frame statistics of " + std::to_string(_stats.Frames()) + " frames written to " + _statsFile);
        } else {
            Log::Error("Host: " + error);
        }
    }
    // Tried even when the statistics could not be written.
    if (!_traceFile.empty()) {
        if (Trace::Dropped() > 0)
            Log::Info("Host: the trace kept its first " + std::to_string(Trace::Kept()) + " spans and dropped "
                + std::to_string(Trace::Dropped()));
        if (Trace::Write(_traceFile, error)) {
            Log::Info("Host: trace of " + std::to_string(Trace::Kept()) + " spans written to " + _traceFile);
        } else {
            Log::Error("Host: " + error);
        }
    }
}

void FrameRecorder::Finish()
{
    // HostApp::Stop calls this even when nothing was started.
    if (!On()) return;
    // Must come before the names are cleared, since WriteFiles picks its files by them.
    WriteFiles();
    if (!_traceFile.empty()) Trace::Stop();
    Trace::TimePhases(false);
    // With both names empty On() is false, so a second Finish does not write the files again.
    _statsFile.clear();
    _traceFile.clear();
}

} // namespace quill
