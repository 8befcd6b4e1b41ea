// The preference store of the web page: the browser's local storage, one entry per key under the
// "quillmere:" prefix (a script run's own under "quillmere-script:", so that a script never
// reads or changes the visitor's), read into memory when the store opens. A write is stored before Set
// returns true, so what the app shows as stored (an unlock) survives a reload; a write the
// browser refuses (storage full or switched off) changes nothing and says so in one error line.
#pragma once

#include "platform/prefs/PrefsBackend.h"

#include <map>
#include <string>

namespace quill {

class WebStore : public PrefsBackend {
public:
    static constexpr const char* Prefix = "quillmere:"; // the visitor's
    static constexpr const char* ScriptPrefix = "quillmere-script:"; // a script run's
    explicit WebStore(std::string prefix = Prefix); // reads what the page stored before under it

    // The stored text of a value ("i:5", "f:0.25", "s:text") and back; false: not one of ours.
    static std::string Encode(const PrefsValue& value);
    static bool Decode(const std::string& text, PrefsValue& value);

    const PrefsValue* Find(std::string_view key) const override;
    bool Set(std::string_view key, const PrefsValue& value) override;
    bool Delete(std::string_view key) override;
    bool DeleteAll() override;
    std::vector<std::pair<std::string, PrefsValue>> Entries() const override;

private:
    std::string _prefix;
    std::map<std::string, PrefsValue, std::less<>> _values;
};

} // namespace quill
