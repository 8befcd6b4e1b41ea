// The desktop host's services: the preference store is SQLite in the data folder, opened on a
// worker thread while the first scene loads (the first read waits for it). A store that will not
// open leaves the app on an in-memory one (SqlitePrefs logs why). The permission dialog and the
// simulated Android runtime are HostApp's own defaults.
#include "host/shell/HostApp.h"
#include "platform/prefs/SqlitePrefs.h"

namespace quill {

namespace {
HostServices DesktopServices()
{
    HostServices services;
    services.prefs
        = [] { return std::make_unique<SqlitePrefs>(std::filesystem::path(), SqlitePrefs::Opening::InBackground); };
    return services;
}
} // namespace

HostApp::HostApp()
    : HostApp(DesktopServices())
{
}

} // namespace quill
