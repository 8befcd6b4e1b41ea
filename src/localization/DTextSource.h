// A text dictionary: the translated interface texts of one XML text resource, for one language
// at a time, built lazily on the first look-up and answering look-ups by (composite) key.
#pragma once

#include "platform/device/Device.h"
#include "platform/scene/Component.h"

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace DTools {

class DTextSource : public quill::Component {
public:
    // A composite key: the entry's element name, then the values of its extra key columns.
    class Key {
    public:
        Key() = default; // no list at all: equal to no key, prints as ""
        Key(std::string key); // implicit: a key of one part
        Key(std::vector<std::string> parts); // implicit: the parts, copied in order
        Key(std::initializer_list<std::string> parts);

        operator const std::vector<std::string>&() const; // the list itself
        bool HasList() const { return _allKeys.has_value(); }
        std::string ToString() const; // parts a, b, c print as "[a], b, c"

        struct EqualityComparer {
            bool operator()(const Key& a, const Key& b) const;
            std::size_t operator()(const Key& key) const; // 19, then hash * 31 + part, 32-bit
        };

    private:
        std::optional<std::vector<std::string>> _allKeys;
    };

    using Dictionary = std::unordered_map<Key, std::string, Key::EqualityComparer, Key::EqualityComparer>;
    using Entry = Dictionary::value_type;

    static constexpr const char* DEFAULT_LANGUAGE_CODE = "EN";
    static constexpr int MAX_XML_DEPTH = 256; // deeper documents are refused right after loading

    DTextSource();

    void Init(bool forced);
    void ChangeLanguage(const std::string& other);

    // Builds the dictionary if needed, then looks up [key] or [key, moreKeys...]; "" and an error
    // line when there is no such entry.
    std::string GetLocalText(const std::string& key, const std::vector<std::string>& moreKeys = {});
    std::string GetLocalText(int index); // by load order; "" when out of range, no log line
    int KeysTotal() const { return static_cast<int>(_loadOrder.size()); }

    // Builds from an XML text in place of the resource (the dict command reads a file this way;
    // such a dictionary needs no scene object); `sourceName` is what the error lines call it.
    bool InitFromText(std::string text, std::string_view sourceName); // false: no XML it can read

    const std::vector<std::string>& ExtraKeys() const { return extraKeys; }
    const std::vector<std::string>& LanguageCodes() const { return languageCodes; }
    const std::vector<const Entry*>& EntriesInLoadOrder() const { return _loadOrder; }
    bool Inited() const { return inited; }
    static const std::map<quill::SystemLanguage, std::string>& LanguageTable(); // the six rows

    // Set in the scene.
    std::string resource;
    std::string language;
    bool runtimeLanguageDefinition = true;

private:
    std::string GetLocalText(const Key& key) const; // the look-up alone; does not build
    bool Build(std::string text, std::string_view sourceName);
    void Clear();
    void TakeDeviceLanguage(); // its code, or "EN" when the table has no row for it

    std::map<quill::SystemLanguage, std::string> _SystemLanguagesToCodes;
    Dictionary dictionary;
    std::vector<std::string> extraKeys;
    std::vector<std::string> languageCodes;
    bool inited = false;
    std::vector<const Entry*> _loadOrder; // entries in document order, duplicates not counted
};

} // namespace DTools
