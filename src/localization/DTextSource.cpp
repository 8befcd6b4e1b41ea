// The dictionary's build from the XML resource (column discovery, selection of the entries of
// one language, escaping, duplicates) and its look-ups.
#include "localization/DTextSource.h"

#include "localization/DLanguage.h"
#include "platform/log/Log.h"
#include "platform/resources/Resources.h"
#include "platform/scene/ComponentRegistry.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <pugixml.hpp>
#include <unordered_map>

namespace DTools {

namespace {

// Where byte offsets of a text stand, as "line:column" (both from 1; the column in bytes). Asked
// in increasing order, as the entries come, it reads the text once in all.
class Places {
public:
    explicit Places(std::string_view text)
        : _text(text)
    {
    }
    // Offsets outside the text are clamped to its start or end. An offset smaller than the last
    // one is still answered correctly, but the count starts over from the beginning.
    std::string At(std::ptrdiff_t offset)
    {
        std::size_t end
            = std::min<std::size_t>(static_cast<std::size_t>(std::max<std::ptrdiff_t>(offset, 0)), _text.size());
        if (end < _at) _at = 0, _line = 1, _lineStart = 0;
        for (; _at < end; ++_at) {
            if (_text[_at] == '\n') {
                ++_line;
                _lineStart = _at + 1;
            }
        }
        // For the text "ab", a line break, "cd", offset 4 gives "2:2": the second line starts at
        // 3, and 4 - 3 + 1 is 2.
        return std::to_string(_line) + ":" + std::to_string(end - _lineStart + 1);
    }

private:
    // A view, not a copy: the text must outlive this object and stay unchanged.
    std::string_view _text;
    std::size_t _at = 0, _lineStart = 0;
    int _line = 1;
};

std::string PlaceOf(std::string_view text, std::ptrdiff_t offset) { return Places(text).At(offset); }

// Values are handed out with '&', '<' and '>' written back as references; nothing else changes.
void AppendEscaped(std::string& out, const char* value)
{
    // strcspn measures the run without special characters, which is copied in one piece. It also
    // stops at the terminator, so the default case below can only mean the end of the value. "a<b"
    // becomes "a&lt;b".
    for (;;) {
        std::size_t plain = std::strcspn(value, "&<>");
        out.append(value, plain);
        value += plain;
        switch (*value) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        default:
            return;
        }
        ++value;
    }
}

std::string Escaped(const char* value)
{
    std::string out;
    AppendEscaped(out, value);
    return out;
}

// Whether the document nests deeper than `cap`: pugixml walks the tree without recursion, and
// the walk stops at the first node past the cap.
bool DeeperThan(pugi::xml_document& doc, int cap)
{
    struct Walker : pugi::xml_tree_walker {
        int cap = 0;
        bool deeper = false;
        bool for_each(pugi::xml_node&) override
        {
            deeper = depth() >= cap; // depth() counts from 0 for the document's children
            // Returning false ends the whole walk. With a cap of 3, a node at depth 3 is on the
            // fourth level and stops it.
            return !deeper;
        }
    } walker;
    walker.cap = cap;
    doc.traverse(walker);
    return walker.deeper;
}

// A scene may hold a dictionary of its own, over a resource of its own.
const bool registeredDTextSource = quill::RegisterComponent<DTextSource>("DTextSource", [](auto& t) {
    t.Field("resource", &DTextSource::resource);
    t.Field("language", &DTextSource::language);
    t.Field("runtimeLanguageDefinition", &DTextSource::runtimeLanguageDefinition);
});

} // namespace

// ---- Key ----

DTextSource::Key::Key(std::string key)
    : _allKeys(Kind::One)
    , _one(std::move(key))
{
}

// A single part is stored as a plain string, the same form as a key made from one string. An empty
// list becomes a key of many parts that has none.
DTextSource::Key::Key(std::vector<std::string> parts)
{
    if (parts.size() == 1) {
        _allKeys = Kind::One;
        _one = std::move(parts.front());
    } else {
        _allKeys = Kind::Many;
        _many = std::move(parts);
    }
}

DTextSource::Key::Key(std::initializer_list<std::string> parts)
    : Key(std::vector<std::string>(parts))
{
}

// The span points into this key, so it must not be used after the key is moved, changed or
// destroyed.
std::span<const std::string> DTextSource::Key::Parts() const
{
    if (_allKeys == Kind::One) return { &_one, 1 };
    return _many;
}

// Only for messages: the parts "coins" and "few" give "[coins], few".
std::string DTextSource::Key::ToString() const
{
    std::span<const std::string> parts = Parts();
    if (parts.empty()) return "";
    std::string out = "[" + parts.front() + "]";
    for (std::size_t i = 1; i < parts.size(); ++i)
        out += ", " + parts[i];
    return out;
}

// A key of kind None equals nothing, not even itself. Lists of different lengths are unequal,
// since both ends are given to std::equal.
bool DTextSource::Key::EqualityComparer::operator()(const Key& a, const Key& b) const
{
    if (a._allKeys == Kind::None || b._allKeys == Kind::None) return false;
    std::span<const std::string> x = a.Parts(), y = b.Parts();
    return std::equal(x.begin(), x.end(), y.begin(), y.end());
}

// Depends on the order of the parts and works modulo 2^32. No parts give 19; one part gives 19 *
// 31 = 589 plus its own hash. It reads Parts, as the comparison does, so equal keys get equal
// hashes.
std::size_t DTextSource::Key::EqualityComparer::operator()(const Key& key) const
{
    std::uint32_t hash = 19;
    for (const std::string& part : key.Parts()) {
        hash = hash * 31u + static_cast<std::uint32_t>(std::hash<std::string> {}(part));
    }
    return hash;
}

// ---- DTextSource ----

const std::map<quill::SystemLanguage, std::string>& DTextSource::LanguageTable()
{
    // The codes are the attribute names looked for in the XML, compared there with their case.
    // LanguageFromCode relies on them being upper-case, as it raises only the code it is given.
    static const std::map<quill::SystemLanguage, std::string> table {
        { quill::SystemLanguage::English, "EN" },
        { quill::SystemLanguage::Russian, "RU" },
        { quill::SystemLanguage::ChineseSimplified, "CN" },
        { quill::SystemLanguage::Japanese, "JP" },
        { quill::SystemLanguage::German, "DE" },
        { quill::SystemLanguage::Portuguese, "PT" },
    };
    return table;
}

// The code is first read as a locale; only if that gives Unknown is it compared with the column
// codes, ignoring case. An empty or unmatched code gives no value, so the caller can tell it from
// a real language.
std::optional<quill::SystemLanguage> DTextSource::LanguageFromCode(std::string_view code)
{
    if (code.empty()) return std::nullopt;
    const quill::SystemLanguage device = quill::Device::LanguageFromLocale(code);
    if (device != quill::SystemLanguage::Unknown) return device;
    // Raises ASCII letters only, so the result does not depend on the process locale.
    auto upper = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; };
    for (const auto& [language, column] : LanguageTable()) {
        if (column.size() == code.size()
            && std::equal(column.begin(), column.end(), code.begin(), [&](char a, char b) { return a == upper(b); }))
            return language;
    }
    return std::nullopt;
}

std::string DTextSource::CodeFor(quill::SystemLanguage language)
{
    auto it = LanguageTable().find(language);
    return it != LanguageTable().end() ? it->second : DEFAULT_LANGUAGE_CODE;
}

DTextSource::DTextSource()
    : _SystemLanguagesToCodes(LanguageTable())
{
}

void DTextSource::TakeDeviceLanguage()
{
    auto it = _SystemLanguagesToCodes.find(DLanguage::Current());
    language = it != _SystemLanguagesToCodes.end() ? it->second : DEFAULT_LANGUAGE_CODE;
}

// Cheap once built, so the public look-ups call it every time; the first call does the work.
// Forcing it reads the resource again.
void DTextSource::Init(bool forced)
{
    if (inited && !forced) return;
    if (runtimeLanguageDefinition) TakeDeviceLanguage();
    auto file = quill::Resources::Find(resource, { ".xml", ".txt" });
    std::optional<std::string> text;
    std::string why;
    if (file) text = quill::Resources::ReadFile(*file, MaxFileBytes, &why);
    if (!text) {
        quill::Log::Error("DTextSource: "
            + (file ? "cannot read '" + file->string() + "': " + why : "no text resource '" + resource + "'")
            + "; the dictionary is empty");
        Clear();
        // Marked as built although nothing was read, so the error is logged once and not at every
        // look-up.
        inited = true;
        return;
    }
    Build(std::move(*text), resource);
}

// Builds at once, also over an earlier dictionary, and needs no resource. False means that the
// text was refused and the dictionary is now empty.
bool DTextSource::InitFromText(std::string text, std::string_view sourceName)
{
    if (runtimeLanguageDefinition) TakeDeviceLanguage();
    return Build(std::move(text), sourceName);
}

// These go together: slots hold indexes into the dictionary, and entries hold offsets into the
// texts. The chosen language and the built mark are left alone.
void DTextSource::Clear()
{
    dictionary.clear();
    _slots.clear();
    _texts.clear();
    extraKeys.clear();
    languageCodes.clear();
}

bool DTextSource::Build(std::string text, std::string_view sourceName)
{
    Clear();
    inited = true; // a broken resource gives an empty dictionary, not a reload at every look-up
    const std::string name(sourceName);

    // Literal line breaks and tabs inside attribute values stay as written.
    const unsigned options = pugi::parse_cdata | pugi::parse_escapes | pugi::parse_eol;
    pugi::xml_document doc;
    pugi::xml_parse_result parsed = doc.load_buffer(text.data(), text.size(), options, pugi::encoding_utf8);
    if (!parsed) {
        quill::Log::Error("DTextSource: '" + name + "' is not well-formed XML at " + PlaceOf(text, parsed.offset) + ": "
            + parsed.description() + "; the dictionary is empty");
        return false;
    }
    if (DeeperThan(doc, MAX_XML_DEPTH)) {
        quill::Log::Error("DTextSource: '" + name + "' is nested deeper than " + std::to_string(MAX_XML_DEPTH)
            + " levels; the dictionary is empty");
        return false;
    }
    pugi::xml_node root = doc.document_element();

    // The entries are the root's element children, in document order. The first fixes the
    // columns: language codes and, in their order, the extra keys. Those that carry the
    // language's attribute are loaded. They are walked directly: a query would first list them
    // all into a set of its own.
    auto nextEntry = [](pugi::xml_node node) {
        while (node && node.type() != pugi::node_element)
            node = node.next_sibling();
        return node;
    };
    pugi::xml_node first = nextEntry(root.first_child());
    for (pugi::xml_attribute a = first.first_attribute(); a; a = a.next_attribute()) {
        bool isCode = false;
        for (const auto& row : _SystemLanguagesToCodes)
            isCode = isCode || row.second == a.name();
        (isCode ? languageCodes : extraKeys).emplace_back(a.name());
    }
    bool known = false;
    for (const std::string& code : languageCodes)
        known = known || code == language;
    if (language.empty() || !known) language = DEFAULT_LANGUAGE_CODE;

    std::size_t entries = 0; // an upper bound of the entries loaded
    for (pugi::xml_node e = first; e; e = nextEntry(e.next_sibling()))
        ++entries;
    dictionary.reserve(entries);
    std::size_t slots = 8;
    while (slots < entries * 2)
        slots *= 2;
    _slots.assign(slots, Slot {});
    const std::size_t mask = slots - 1;
    const Key::EqualityComparer comparer;
    _texts.reserve(text.size() / 4);
    Places places(text);
    // Each entry's attributes are walked once and put in their columns by name, so an entry of
    // many attributes costs its length, not its length times the number of columns.
    std::unordered_map<std::string_view, std::size_t> columnOf;
    for (std::size_t c = 0; c < extraKeys.size(); ++c)
        columnOf.emplace(extraKeys[c], c);
    std::vector<const char*> columnValues(extraKeys.size());
    std::size_t duplicates = 0;

    // Entries go into the table a few behind: an entry's slot is fetched from memory while the
    // next entries are read, so the probe seldom waits for it. The entries behind are the last of
    // `dictionary`; an entry's text is appended only once it is known not to be a duplicate, so
    // the texts stay in load order.
    constexpr std::size_t kBehind = 4;
    const char* behindValues[kBehind] = {}; // the texts of the entries behind, by load position
    std::size_t behind = 0;
    auto insertOldest = [&] {
        const std::size_t index = dictionary.size() - behind;
        const char* value = behindValues[index % kBehind];
        --behind;
        Entry& e = dictionary[index];
        std::size_t slot = e.hash & mask;
        for (; _slots[slot].index >= 0; slot = (slot + 1) & mask) {
            if (_slots[slot].hash != e.hash) continue;
            if (comparer(dictionary[static_cast<std::size_t>(_slots[slot].index)].key, e.key)) {
                ++duplicates;
                // The later entries move down one place, and their texts with them.
                dictionary.erase(dictionary.begin() + static_cast<std::ptrdiff_t>(index));
                for (std::size_t i = index; i < dictionary.size(); ++i)
                    behindValues[i % kBehind] = behindValues[(i + 1) % kBehind];
                return;
            }
        }
        _slots[slot] = Slot { static_cast<std::int32_t>(index), e.hash };
        e.textStart = static_cast<std::uint32_t>(_texts.size());
        AppendEscaped(_texts, value);
        e.textLength = static_cast<std::uint32_t>(_texts.size() - e.textStart);
    };
    // The value of the attribute named `code`, the name compared in place; null when there is none.
    auto attributeValue = [](pugi::xml_node node, std::string_view code) -> const char* {
        for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute()) {
            const char* n = a.name();
            std::size_t i = 0;
            while (i < code.size() && n[i] == code[i]) // stops at the name's end, which no code holds
                ++i;
            if (i == code.size() && n[i] == '\0') return a.value();
        }
        return nullptr;
    };

    for (pugi::xml_node entry = first; entry; entry = nextEntry(entry.next_sibling())) {
        const char* value = attributeValue(entry, language);
        if (!value) continue; // not an entry of this language
        if (*value == '\0') value = attributeValue(entry, DEFAULT_LANGUAGE_CODE);
        if (!value) value = "";
        Key key;
        if (extraKeys.empty()) {
            key = Key(std::string(entry.name()));
        } else {
            std::fill(columnValues.begin(), columnValues.end(), nullptr);
            for (pugi::xml_attribute a = entry.first_attribute(); a; a = a.next_attribute()) {
                auto column = columnOf.find(a.name());
                if (column != columnOf.end() && !columnValues[column->second]) columnValues[column->second] = a.value();
            }
            std::vector<std::string> parts;
            parts.reserve(1 + extraKeys.size());
            parts.emplace_back(entry.name());
            for (std::size_t c = 0; c < extraKeys.size(); ++c) {
                const char* part = columnValues[columnOf.at(extraKeys[c])]; // a repeated column: its first
                if (!part) {
                    quill::Log::Error("DTextSource: entry '" + std::string(entry.name()) + "' at " + name + ":"
                        + places.At(entry.offset_debug()) + " has no key attribute '" + extraKeys[c] + "'; skipped");
                    break;
                }
                parts.emplace_back(Escaped(part));
            }
            if (parts.size() != 1 + extraKeys.size()) continue;
            key = Key(std::move(parts));
        }

        const std::uint32_t hash = static_cast<std::uint32_t>(comparer(key));
        __builtin_prefetch(&_slots[hash & mask]);
        if (behind == kBehind) insertOldest();
        behindValues[dictionary.size() % kBehind] = value;
        dictionary.push_back(Entry { std::move(key), hash, 0, 0 });
        ++behind;
    }
    while (behind > 0)
        insertOldest();
    // One line for all of them, with their number when there are several: a file of many
    // duplicates would otherwise flood the log.
    if (duplicates == 1) quill::Log::Info("В словаре локализации есть дубликаты! Они будут пропущены.");
    if (duplicates > 1) {
        quill::Log::Info(
            "В словаре локализации есть дубликаты! Они будут пропущены. (" + std::to_string(duplicates) + ")");
    }
    return true;
}

void DTextSource::ChangeLanguage(const std::string& other)
{
    bool known = false;
    for (const std::string& code : languageCodes)
        known = known || code == other;
    // An unknown code is only reported here; the change to the default language is made in Build.
    if (!known) quill::Log::Info("Язык сменён на неизвестый, будет использован язык по умолчанию.");
    language = other;
    // Only one language's texts are held, so a change needs the whole build again.
    inited = false;
    Init(false);
}

// The key comes first and the further ones after it, in the order in which the first entry lists
// its extra attributes. The overload for a finished key is const and cannot build, hence the Init
// here.
std::string DTextSource::GetLocalText(const std::string& key, const std::vector<std::string>& moreKeys)
{
    Init(false);
    if (moreKeys.empty()) return GetLocalText(Key(key));
    std::vector<std::string> parts;
    parts.reserve(1 + moreKeys.size());
    parts.push_back(key);
    parts.insert(parts.end(), moreKeys.begin(), moreKeys.end());
    return GetLocalText(Key(std::move(parts)));
}

// The index counts the kept entries in document order, without skipped ones and duplicates. Out of
// range gives an empty text and no log line.
std::string DTextSource::GetLocalText(int index)
{
    Init(false);
    if (index < 0 || index >= KeysTotal()) return "";
    return std::string(TextOf(dictionary[static_cast<std::size_t>(index)]));
}

// Follows the same probe path as Build, so the hash, the mask and the step must stay the same in
// both. A free slot proves that the key is absent; the check for an empty table covers a
// dictionary that was never built or was cleared.
std::int32_t DTextSource::Find(const Key& key, std::uint32_t hash) const
{
    if (_slots.empty()) return -1;
    const std::size_t mask = _slots.size() - 1;
    const Key::EqualityComparer comparer;
    for (std::size_t slot = hash & mask; _slots[slot].index >= 0; slot = (slot + 1) & mask) {
        if (_slots[slot].hash == hash && comparer(dictionary[static_cast<std::size_t>(_slots[slot].index)].key, key)) {
            return _slots[slot].index;
        }
    }
    return -1;
}

// Searches what is already built. A missing key is logged as an error each time and gives an empty
// text, which the caller cannot tell from an entry whose text is empty.
std::string DTextSource::GetLocalText(const Key& key) const
{
    std::int32_t found = Find(key, static_cast<std::uint32_t>(Key::EqualityComparer {}(key)));
    if (found >= 0) return std::string(TextOf(dictionary[static_cast<std::size_t>(found)]));
    quill::Log::Error("Не найден ключ локализации: " + key.ToString());
    return "";
}

} // namespace DTools
