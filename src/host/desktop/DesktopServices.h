// The services the desktop program runs the app with: the SQLite store in the data folder, and
// the shell's own permission dialog and share sheet (HostApp draws them over the app).
#pragma once

#include "host/shell/HostApp.h"

namespace quill {

HostServices DesktopServices();

} // namespace quill
