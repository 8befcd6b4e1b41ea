// A store that keeps the values it was given and refuses every change, as a store on a
// read-only or full disk does: each refused write is one error line and changes nothing. For
// checking what the app does when its writes fail (the script command "store read-only").
#pragma once

#include "platform/prefs/MemoryPrefs.h"

#include <string>
#include <utility>
#include <vector>

namespace quill {

class ReadOnlyPrefs final : public PrefsBackend {
public:
    explicit ReadOnlyPrefs(const std::vector<std::pair<std::string, PrefsValue>>& entries);

    const PrefsValue* Find(std::string_view key) const override { return _held.Find(key); }
    bool Set(std::string_view key, const PrefsValue& value) override;
    bool Delete(std::string_view key) override;
    bool DeleteAll() override;
    std::vector<std::pair<std::string, PrefsValue>> Entries() const override { return _held.Entries(); }

    // From now on the app's store is read-only, holding what it holds now.
    static void FreezeCurrent();

private:
    MemoryPrefs _held;
};

} // namespace quill
