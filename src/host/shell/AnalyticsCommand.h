// The "analytics" command of the host: prints the local analytics event log of the data folder.
//   quillmere [--data-dir DIR] analytics
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace quill {

// Exit code: 0 printed (also when nothing was logged yet), 1 the log cannot be read, 2 usage.
int RunAnalyticsCommand(
    const std::vector<std::string>& args, const std::string& dataDir, std::ostream& out, std::ostream& err);

} // namespace quill
