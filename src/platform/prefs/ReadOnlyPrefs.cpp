// The store that refuses every change.
#include "platform/prefs/ReadOnlyPrefs.h"

#include "platform/log/Log.h"
#include "platform/prefs/PrefsStore.h"
#include "platform/prefs/PrefsText.h"

#include <memory>

namespace quill {

namespace {
// Set, Delete and DeleteAll all end here without touching _held, so reads keep returning the
// values given at construction.
bool Refuse(std::string_view what)
{
    Log::Error("Prefs: the store is read-only; " + std::string(what) + " not written");
    return false;
}
} // namespace

ReadOnlyPrefs::ReadOnlyPrefs(const std::vector<std::pair<std::string, PrefsValue>>& entries)
{
    // Fills _held directly, because this class's own Set refuses every write.
    for (const auto& [key, value] : entries)
        _held.Set(key, value);
}

bool ReadOnlyPrefs::Set(std::string_view key, const PrefsValue&) { return Refuse(PrefsText::Quote(key)); }
bool ReadOnlyPrefs::Delete(std::string_view key) { return Refuse("the removal of " + PrefsText::Quote(key)); }
bool ReadOnlyPrefs::DeleteAll() { return Refuse("the removal of every key"); }

void ReadOnlyPrefs::FreezeCurrent()
{
    // Entries() returns its list by value and the new store is built from it before Use runs, so
    // replacing the old backend cannot lose the values.
    PrefsStore::Use(std::make_unique<ReadOnlyPrefs>(PrefsStore::Backend().Entries()));
}

} // namespace quill
