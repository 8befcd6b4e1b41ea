// The desktop's preference store is SQLite in the data folder, opened on a worker thread while
// the first scene loads (the first read waits for it). A store that will not open leaves the app
// on an in-memory one (SqlitePrefs logs why).
#include "host/desktop/DesktopServices.h"

#include "host/desktop/SqlitePrefs.h"

namespace quill {

HostServices DesktopServices()
{
    HostServices services;
    services.prefs
        = [] { return std::make_unique<SqlitePrefs>(std::filesystem::path(), SqlitePrefs::Opening::InBackground); };
    services.prefsFile = SqlitePrefs::DefaultFileName;
    // No permissions or android of its own: the shell's dialog, and its simulated Android runtime
    // with the share sheet.
    return services;
}

} // namespace quill
