// A text dictionary: the translated interface texts of one XML text resource, for one language
// at a time, built lazily on the first look-up and answering look-ups by (composite) key.
#pragma once

#include "platform/device/Device.h"
#include "platform/scene/Component.h"

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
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
        Key(std::vector<std::string> parts); // implicit: the parts, in order
        Key(std::initializer_list<std::string> parts);

        operator std::span<const std::string>() const { return Parts(); } // the list itself
        std::span<const std::string> Parts() const;
        bool HasList() const { return _allKeys != Kind::None; }
        std::string ToString() const; // parts a, b, c print as "[a], b, c"

        struct EqualityComparer {
            bool operator()(const Key& a, const Key& b) const;
            std::size_t operator()(const Key& key) const; // 19, then hash * 31 + part, 32-bit
        };

    private:
        // A key of one part, the usual kind, keeps it in place of a list of its own.
        enum class Kind : unsigned char { None, One, Many };
        Kind _allKeys = Kind::None;
        std::string _one;
        std::vector<std::string> _many;
    };

    // One loaded entry: its key, the key's hash, and where its text lies in the text store.
    struct Entry {
        Key key;
        std::uint32_t hash = 0;
        std::uint32_t textStart = 0, textLength = 0;
    };

    static constexpr const char* DEFAULT_LANGUAGE_CODE = "EN";
    static constexpr int MAX_XML_DEPTH = 256; // deeper documents are refused right after loading
    static constexpr std::size_t MaxFileBytes = 16u << 20; // larger dictionary files are not read

    DTextSource();

    void Init(bool forced);
    void ChangeLanguage(const std::string& other);

    // Builds the dictionary if needed, then looks up [key] or [key, moreKeys...]; "" and an error
    // line when there is no such entry.
    std::string GetLocalText(const std::string& key, const std::vector<std::string>& moreKeys = {});
    std::string GetLocalText(int index); // by load order; "" when out of range, no log line
    int KeysTotal() const { return static_cast<int>(dictionary.size()); }

    // Builds from an XML text in place of the resource (the dict command reads a file this way;
    // such a dictionary needs no scene object); `sourceName` is what the error lines call it.
    bool InitFromText(std::string text, std::string_view sourceName); // false: no XML it can read

    const std::vector<std::string>& ExtraKeys() const { return extraKeys; }
    const std::vector<std::string>& LanguageCodes() const { return languageCodes; }
    const std::vector<Entry>& EntriesInLoadOrder() const { return dictionary; }
    std::string_view TextOf(const Entry& entry) const
    {
        return std::string_view(_texts).substr(entry.textStart, entry.textLength);
    }
    bool Inited() const { return inited; }
    static const std::map<quill::SystemLanguage, std::string>& LanguageTable(); // the six rows
    // What a person may type for a language, the same everywhere (options, scripts, tools): a
    // device code ("ja", "zh-CN", "pt_BR") or a column code of the table ("JP", "cn"). None when
    // it is neither.
    static std::optional<quill::SystemLanguage> LanguageFromCode(std::string_view code);
    // The table's column for a device language, or DEFAULT_LANGUAGE_CODE when it has no row.
    static std::string CodeFor(quill::SystemLanguage language);

    // Set in the scene.
    std::string resource;
    std::string language;
    bool runtimeLanguageDefinition = true;

private:
    std::string GetLocalText(const Key& key) const; // the look-up alone; does not build
    bool Build(std::string text, std::string_view sourceName);
    void Clear();
    void TakeDeviceLanguage(); // its code, or "EN" when the table has no row for it
    std::int32_t Find(const Key& key, std::uint32_t hash) const; // index into dictionary, or -1

    std::map<quill::SystemLanguage, std::string> _SystemLanguagesToCodes;
    // The texts of the current language: the entries in load order (document order, skipped
    // duplicates not counted), found through an open-addressing table of their indexes that is
    // sized once per build, so a look-up is one hash and a short probe.
    std::vector<Entry> dictionary;
    struct Slot {
        std::int32_t index = -1; // into dictionary; -1: empty
        std::uint32_t hash = 0; // of that entry's key, so that a probe reads the table alone
    };
    std::vector<Slot> _slots; // a power of two, at least twice the entries
    std::string _texts; // every text of the dictionary, one after the other
    std::vector<std::string> extraKeys;
    std::vector<std::string> languageCodes;
    bool inited = false;
};

} // namespace DTools
