// Printing the analytics event log.
#include "host/shell/AnalyticsCommand.h"

#include "platform/analytics/Analytics.h"
#include "platform/device/Device.h"

namespace quill {

// Prints the logged events to out, one a line, then their count and the log's path, while problems
// go to err. Arguments are refused before the data folder or the log is touched.
int RunAnalyticsCommand(
    const std::vector<std::string>& args, const std::string& dataDir, std::ostream& out, std::ostream& err)
{
    if (!args.empty()) {
        err << "analytics: takes no arguments, not '" << args[0] << "' (quillmere analytics --help)\n";
        return 2;
    }
    // Must come before LogFile so the path is taken with the override in place; an empty dataDir
    // leaves the folder as it is.
    if (!dataDir.empty()) Device::SetDataFolder(dataDir);
    const auto file = Analytics::LogFile();
    std::string error;
    const EventLog log = Analytics::ReadLog(file, error);
    if (!error.empty()) {
        err << error << "\n";
        return 1;
    }
    for (const std::string& line : log.events)
        out << line << "\n";
    out << log.events.size() << (log.events.size() == 1 ? " event" : " events") << " in " << file.string() << "\n";
    // The events are already printed here, so exit code 1 can follow a full listing.
    if (log.malformed > 0) {
        // Lines the app did not write: said, not counted, not printed (they may hold anything).
        err << "analytics: " << log.malformed << (log.malformed == 1 ? " line" : " lines") << " of " << file.string()
            << (log.malformed == 1 ? " is" : " are") << " not an event line\n";
        return 1;
    }
    return 0;
}

} // namespace quill
