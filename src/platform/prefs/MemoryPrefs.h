// The in-memory preference backend: the default one, used by tests and tools, and the read
// cache of the SQLite backend. Nothing is kept after the process ends.
#pragma once

#include "platform/prefs/PrefsBackend.h"

#include <functional>
#include <map>

namespace quill {

class MemoryPrefs final : public PrefsBackend {
public:
    const PrefsValue* Find(std::string_view key) const override;
    bool Set(std::string_view key, const PrefsValue& value) override; // refuses non-finite floats
    bool Delete(std::string_view key) override;
    bool DeleteAll() override;
    std::vector<std::pair<std::string, PrefsValue>> Entries() const override;

    bool Empty() const { return _values.empty(); }

private:
    std::map<std::string, PrefsValue, std::less<>> _values;
};

} // namespace quill
