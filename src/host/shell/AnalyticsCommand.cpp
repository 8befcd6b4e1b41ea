// Printing the analytics event log.
#include "host/shell/AnalyticsCommand.h"

#include "platform/analytics/Analytics.h"
#include "platform/device/Device.h"

namespace quill {

// Prints the stored events one a line, then their count and the log's path; errors go to err, so
// out carries only the listing.
int RunAnalyticsCommand(
    const std::vector<std::string>& args, const std::string& dataDir, std::ostream& out, std::ostream& err)
{
    if (!args.empty()) {
        err << "analytics: takes no arguments, not '" << args[0] << "' (quillmere analytics --help)\n";
        return 2;
    }
    // Must precede LogFile so the path follows dataDir; an empty dataDir leaves the folder as it
    // is.
    if (!dataDir.empty()) Device::SetDataFolder(dataDir);
    const auto file = Analytics::LogFile();
    std::string error;
    std::vector<std::string> lines = Analytics::ReadLog(file, error);
    if (!error.empty()) {
        err << error << "\n";
        return 1;
    }
    for (const std::string& line : lines)
        out << line << "\n";
    out << lines.size() << (lines.size() == 1 ? " event" : " events") << " in " << file.string() << "\n";
    return 0;
}

} // namespace quill
