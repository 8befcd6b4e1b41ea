// Where preference values live: the interface behind PrefsStore, and the value type it holds
// (a 32-bit integer, a 32-bit float or a text, under a text key).
#pragma once

#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace quill {

using PrefsValue = std::variant<std::int32_t, float, std::string>;

// Floats that are NaN or infinite are never stored: the file format cannot hold NaN, and an
// infinite setting is always a bug upstream. Backends refuse them with an error line.
inline bool IsStorablePrefsValue(const PrefsValue& value)
{
    const float* f = std::get_if<float>(&value);
    return !f || std::isfinite(*f);
}

class PrefsBackend {
public:
    virtual ~PrefsBackend() = default;

    // Reads come from memory. The pointer is valid until the next change of the store.
    virtual const PrefsValue* Find(std::string_view key) const = 0;
    // A false return means nothing changed: the old value (or its absence) still stands, and
    // one error line said why.
    virtual bool Set(std::string_view key, const PrefsValue& value) = 0;
    virtual bool Delete(std::string_view key) = 0; // an absent key is already deleted: true
    virtual bool DeleteAll() = 0;
    virtual std::vector<std::pair<std::string, PrefsValue>> Entries() const = 0; // sorted by key
    virtual void WaitOpen() const { } // a store still opening in the background: waits for it
};

} // namespace quill
