/*
 * Keeps preferences in a map in memory that mirrors the browser's local storage. The constructor
 * fills the map once; Find and Entries then read only the map, while Set and Delete change the
 * browser's storage first and the map after that succeeds. Encode and Decode turn a value into
 * tagged text and back, so its type survives a reload.
 */
#include "host/web/WebStore.h"

#include "host/web/WebBrowser.h"
#include "platform/log/Log.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <utility>

namespace quill {

namespace {
constexpr size_t MaxKey = 1024;
constexpr size_t MaxText = 1 << 20; // a value the page keeps: a megabyte at most
} // namespace

WebStore::WebStore(std::string prefix)
    : _prefix(std::move(prefix))
{
    if (!WebBrowser::StorageAvailable())
        Log::Error("Prefs: the browser's local storage is not available: values last until the page closes");
    for (auto& [key, text] : WebBrowser::StoredEntries(_prefix)) {
        PrefsValue value;
        if (key.empty() || key.size() > MaxKey || !Decode(text, value)) {
            Log::Error("Prefs: local storage entry '" + _prefix + key + "' is not a stored value; skipped");
            continue;
        }
        _values.emplace(std::move(key), std::move(value));
    }
}

std::string WebStore::Encode(const PrefsValue& value)
{
    if (const auto* i = std::get_if<std::int32_t>(&value)) return "i:" + std::to_string(*i);
    if (const auto* f = std::get_if<float>(&value)) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%.9g", static_cast<double>(*f)); // nine digits read back exactly
        return std::string("f:") + buf;
    }
    return "s:" + std::get<std::string>(value);
}

bool WebStore::Decode(const std::string& text, PrefsValue& value)
{
    // The tag is one letter before the colon: "i:5" has the body "5". "s:" alone is a valid empty
    // string, but a number needs a body.
    if (text.size() < 2 || text[1] != ':' || text.size() > MaxText) return false;
    const std::string body = text.substr(2);
    if (text[0] == 's') {
        value = body;
        return true;
    }
    if (body.empty()) return false;
    char* end = nullptr;
    errno = 0;
    if (text[0] == 'i') {
        // "12x" leaves end at the x and is refused; 2147483648 fits a long long but not 32 bits,
        // so the range check refuses it.
        const long long n = std::strtoll(body.c_str(), &end, 10);
        if (*end || errno || n < INT32_MIN || n > INT32_MAX) return false;
        value = static_cast<std::int32_t>(n);
        return true;
    }
    if (text[0] == 'f') {
        const float f = std::strtof(body.c_str(), &end);
        // A number too large for a float reads as infinity and is refused here.
        if (*end || !std::isfinite(f)) return false;
        value = f;
        return true;
    }
    return false;
}

// The pointer leads into the map, so it must not be used after its key is deleted.
const PrefsValue* WebStore::Find(std::string_view key) const
{
    auto it = _values.find(key);
    return it == _values.end() ? nullptr : &it->second;
}

bool WebStore::Set(std::string_view key, const PrefsValue& value)
{
    const std::string name(key);
    if (!IsStorablePrefsValue(value)) {
        Log::Error("Prefs: '" + name + "' not stored: not a finite number");
        return false;
    }
    const std::string text = Encode(value);
    // The limits match those applied on loading, tag included, so a stored entry is not skipped
    // for its size later.
    if (name.empty() || name.size() > MaxKey || text.size() > MaxText) {
        Log::Error("Prefs: '" + name.substr(0, 64) + "' not stored: key or value too long");
        return false;
    }
    if (!WebBrowser::Store(_prefix + name, text)) {
        Log::Error("Prefs: '" + name + "' not stored: the browser refused it (storage full or off)");
        return false;
    }
    _values.insert_or_assign(name, value);
    return true;
}

bool WebStore::Delete(std::string_view key)
{
    auto it = _values.find(key);
    if (it == _values.end()) return true;
    if (!WebBrowser::Unstore(_prefix + it->first)) {
        Log::Error("Prefs: '" + it->first + "' not deleted: the browser refused it");
        return false;
    }
    _values.erase(it);
    return true;
}

// Works from the map, so entries the constructor skipped stay in local storage. A refusal ends it
// with the earlier keys already gone.
bool WebStore::DeleteAll()
{
    while (!_values.empty())
        if (!Delete(_values.begin()->first)) return false;
    return true;
}

std::vector<std::pair<std::string, PrefsValue>> WebStore::Entries() const { return { _values.begin(), _values.end() }; }

} // namespace quill
