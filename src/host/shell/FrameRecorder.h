// --frame-stats FILE and --trace FILE of a run: times each whole frame (events, the engine's
// frame, audio, presenting) with its phases, and writes the statistics and the trace when the
// run stops. Off, a frame costs two clock reads.
#pragma once

#include "platform/log/FrameStats.h"

#include <string>

namespace quill {

class FrameRecorder {
public:
    void Start(const std::string& statsFile, const std::string& traceFile); // empty: that one is off
    bool On() const { return !_statsFile.empty() || !_traceFile.empty(); }
    void BeginFrame(int frame);
    void EndFrame(bool drawn);
    // Writes the files asked for with what was recorded so far (the web page's download, which
    // comes before any stop); a file that cannot be written gives one error line.
    void WriteFiles() const;
    void Finish(); // writes the files and stops
    const FrameStats& Stats() const { return _stats; }

private:
    FrameStats _stats;
    std::string _statsFile;
    std::string _traceFile;
    int _frame = 0;
    double _begin = 0;
};

} // namespace quill
