// In-memory preference values in a sorted map (sorted so that listings come out in key order).
#include "platform/prefs/MemoryPrefs.h"

#include "platform/log/Log.h"
#include "platform/prefs/PrefsText.h"

namespace quill {

// Keeps values in one ordered map that Set and the deletes change and that Find and Entries read.
// Find returns a pointer into the map, which dangles once its entry is erased, while Entries
// returns copies. Set tests the value before it touches the map, so a refusal leaves the old one
// standing.
const PrefsValue* MemoryPrefs::Find(std::string_view key) const
{
    auto it = _values.find(key);
    return it == _values.end() ? nullptr : &it->second;
}

bool MemoryPrefs::Set(std::string_view key, const PrefsValue& value)
{
    if (!IsStorablePrefsValue(value)) {
        Log::Error("Prefs: refused to store " + PrefsText::Quote(key) + ": " + PrefsText::Format(value)
            + " is not a finite number");
        return false;
    }
    // The transparent comparator lets find take the view; a std::string is built only for a new
    // key.
    auto it = _values.find(key);
    if (it == _values.end()) {
        _values.emplace(std::string(key), value);
    } else {
        it->second = value;
    }
    return true;
}

bool MemoryPrefs::Delete(std::string_view key)
{
    auto it = _values.find(key);
    if (it != _values.end()) _values.erase(it);
    return true;
}

bool MemoryPrefs::DeleteAll()
{
    _values.clear();
    return true;
}

std::vector<std::pair<std::string, PrefsValue>> MemoryPrefs::Entries() const
{
    return { _values.begin(), _values.end() };
}

} // namespace quill
