// The statistics of a run's frames: how many ran and were drawn, the wall time of each whole
// frame as percentiles (nearest rank), and the longest frames with what their phases took.
#pragma once

#include "platform/log/Trace.h"

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

namespace quill {

class FrameStats {
public:
    static constexpr std::size_t MaxTimes = 1u
        << 22; // 16 MB, 19 hours at 60 a second; later frames count in frames, drawn and max_ms only
    static constexpr std::size_t LongestKept = 5;

    struct LongFrame {
        int frame = 0;
        double ms = 0;
        bool drawn = false;
        std::vector<Trace::PhaseTime> phases;
    };

    void Add(int frame, double ms, bool drawn, const std::vector<Trace::PhaseTime>& phases);
    void Clear();

    int Frames() const { return _frames; }
    int Drawn() const { return _drawn; }
    double Max() const { return _max; }
    double Percentile(double p) const; // 0 when no frame ran
    // The nearest-rank percentile of a list: the smallest value with at least p% of the list at
    // or below it. 0 for an empty list; p is clamped to 0..100.
    static double Percentile(std::vector<double> times, double p);
    const std::vector<LongFrame>& Longest() const { return _longest; } // longest first

    std::string Json() const; // frames, drawn, p50_ms, p90_ms, p99_ms, max_ms, mean_ms, over_* and longest
    bool Write(const std::filesystem::path& file, std::string& error) const;

private:
    std::vector<float> _times;
    std::vector<LongFrame> _longest;
    int _frames = 0;
    int _drawn = 0;
    double _max = 0;
    double _sum = 0;
    int _over8 = 0;
    int _over16 = 0;
};

} // namespace quill
