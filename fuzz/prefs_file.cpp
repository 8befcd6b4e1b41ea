// Fuzzes opening the preference file: whatever bytes are on disk, the store opens (loaded,
// read-only, or with the file kept aside and an empty store) and keeps working; it never crashes.
#include "host/desktop/SqlitePrefs.h"
#include "platform/log/Log.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

const fs::path& Folder()
{
    static const fs::path folder = [] {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/quill-fuzz-prefs-XXXXXX";
        if (!mkdtemp(pattern.data())) std::abort();
        quill::Log::SetEchoToStderr(false);
        return fs::path(pattern);
    }();
    return folder;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(Folder(), ec))
        fs::remove(entry.path(), ec);
    const fs::path file = Folder() / "prefs.sqlite3";
    {
        std::ofstream out(file, std::ios::binary);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    quill::SqlitePrefs prefs(file);
    for (const auto& [key, value] : prefs.Entries()) {
        if (!prefs.Find(key)) std::abort(); // every listed key reads back
    }
    if (prefs.Status() != quill::SqlitePrefs::OpenStatus::ReadOnly
        && prefs.Status() != quill::SqlitePrefs::OpenStatus::Unavailable) {
        if (!prefs.Set("fuzz", std::int32_t(1)) || !prefs.Find("fuzz")) std::abort();
    }
    return 0;
}
