// The desktop program's sub-commands (prefs, policy, dict, screens, analytics), in the order the
// main help lists them: its main hands them to HostOptions::Parse.
#pragma once

#include "host/shell/HostCommand.h"

#include <span>

namespace quill {

std::span<const HostCommand> DesktopCommands();

} // namespace quill
