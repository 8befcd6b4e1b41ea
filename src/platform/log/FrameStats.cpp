// Frame statistics: the times kept as floats (a frame of 16.7 ms to the nanosecond), the longest
// frames kept sorted as they come.
#include "platform/log/FrameStats.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace quill {

// Folds one finished frame into the running totals and, when it is long enough, into the sorted
// longest list. Percentiles come later from the kept times, so nothing is sorted here beyond that
// short list.
void FrameStats::Add(int frame, double ms, bool drawn, const std::vector<Trace::PhaseTime>& phases)
{
    ++_frames;
    if (drawn) ++_drawn;
    _max = std::max(_max, ms);
    _sum += ms;
    // The two counters overlap: a 20 ms frame raises both, a 10 ms frame only this one.
    if (ms > 8.0) ++_over8;
    if (ms > 1000.0 / 60.0) ++_over16;
    if (_times.size() < MaxTimes) _times.push_back(static_cast<float>(ms));
    // With the list full, a frame no longer than its last entry leaves before its phases are
    // copied. On a tie the earlier frame stays.
    if (_longest.size() == LongestKept && ms <= _longest.back().ms) return;
    LongFrame entry { frame, ms, drawn, phases };
    // Inserting before the first strictly shorter entry keeps the order longest first. With 40,
    // 30, 25, 22, 20 kept, a 24 ms frame lands before 22 and the 20 falls off the end.
    auto at = std::find_if(_longest.begin(), _longest.end(), [ms](const LongFrame& f) { return ms > f.ms; });
    _longest.insert(at, std::move(entry));
    if (_longest.size() > LongestKept) _longest.pop_back();
}

void FrameStats::Clear() { *this = FrameStats(); }

// Takes the list by value because the selection below reorders it.
double FrameStats::Percentile(std::vector<double> times, double p)
{
    if (times.empty()) return 0;
    p = std::clamp(p, 0.0, 100.0);
    const std::size_t n = times.size();
    // Rank ceil(p/100 * n), at least 1; the small tolerance keeps 99% of 100 at rank 99.
    auto rank = static_cast<std::size_t>(std::ceil(p / 100.0 * static_cast<double>(n) - 1e-9));
    // For p = 50 and five times, ceil(2.5) gives rank 3, the third smallest. For p = 0 the rank
    // comes out as 0 and is raised to 1, the minimum.
    rank = std::clamp<std::size_t>(rank, 1, n);
    // Only the element at this rank has to be in its sorted place, so a full sort is not needed.
    std::nth_element(times.begin(), times.begin() + static_cast<std::ptrdiff_t>(rank - 1), times.end());
    return times[rank - 1];
}

double FrameStats::Percentile(double p) const
{
    return Percentile(std::vector<double>(_times.begin(), _times.end()), p);
}

std::string FrameStats::Json() const
{
    std::vector<double> times(_times.begin(), _times.end());
    char line[256];
    std::string out = "{\n";
    std::snprintf(line, sizeof line,
        "  \"frames\": %d,\n  \"drawn\": %d,\n  \"timed\": %zu,\n  \"p50_ms\": %.3f,\n  \"p90_ms\": %.3f,\n"
        "  \"p99_ms\": %.3f,\n  \"max_ms\": %.3f,\n  \"mean_ms\": %.3f,\n",
        _frames, _drawn, _times.size(), Percentile(times, 50), Percentile(times, 90), Percentile(times, 99), _max,
        _frames ? _sum / _frames : 0.0);
    out += line;
    std::snprintf(
        line, sizeof line, "  \"over_8_ms\": %d,\n  \"over_16_7_ms\": %d,\n  \"longest\": [", _over8, _over16);
    out += line;
    for (std::size_t i = 0; i < _longest.size(); ++i) {
        const LongFrame& f = _longest[i];
        std::snprintf(line, sizeof line, "%s\n    {\"frame\": %d, \"ms\": %.3f, \"drawn\": %s, \"phases\": {",
            i ? "," : "", f.frame, f.ms, f.drawn ? "true" : "false");
        out += line;
        for (std::size_t j = 0; j < f.phases.size(); ++j) {
            // Phase names are the code's own literals: letters and spaces, nothing to escape.
            std::snprintf(line, sizeof line, "%s\"%s\": %.3f", j ? ", " : "", f.phases[j].name, f.phases[j].ms);
            out += line;
        }
        out += "}}";
    }
    // An empty list closes on the same line as its opening bracket; otherwise the bracket goes on
    // a line of its own.
    out += _longest.empty() ? "]\n}\n" : "\n  ]\n}\n";
    return out;
}

bool FrameStats::Write(const std::filesystem::path& file, std::string& error) const
{
    if (Trace::WriteFile(file, Json())) return true;
    error = "cannot write the frame statistics to " + file.string();
    return false;
}

} // namespace quill
