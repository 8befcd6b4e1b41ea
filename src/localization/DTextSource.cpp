// The dictionary's build from the XML resource (column discovery, XPath selection of the
// entries of one language, escaping, duplicates) and its look-ups.
#include "localization/DTextSource.h"

#include "platform/log/Log.h"
#include "platform/resources/Resources.h"
#include "platform/scene/ComponentRegistry.h"

#include <pugixml.hpp>

#include <cstdint>
#include <cstring>
#include <functional>

namespace DTools {

namespace {

// Where a byte offset of `text` stands, as "line:column" (both from 1).
std::string PlaceOf(std::string_view text, std::ptrdiff_t offset)
{
    if (offset < 0) offset = 0;
    std::size_t end = std::min<std::size_t>(static_cast<std::size_t>(offset), text.size());
    int line = 1;
    std::size_t lineStart = 0;
    for (std::size_t i = 0; i < end; ++i) {
        if (text[i] == '\n') {
            ++line;
            lineStart = i + 1;
        }
    }
    return std::to_string(line) + ":" + std::to_string(end - lineStart + 1);
}

// Values are handed out with '&', '<' and '>' written back as references; nothing else changes.
std::string Escaped(const char* value)
{
    std::size_t n = std::strlen(value);
    if (std::strpbrk(value, "&<>") == nullptr) return std::string(value, n);
    std::string out;
    out.reserve(n + 16);
    for (const char* p = value; *p; ++p) {
        switch (*p) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        default: out += *p;
        }
    }
    return out;
}

// The deepest element nesting of the document, counted without recursion; stops early once
// `cap` is passed.
int DepthOf(const pugi::xml_node& root, int cap)
{
    int depth = 0, deepest = 0;
    pugi::xml_node node = root.first_child();
    if (!node) return 0;
    depth = 1;
    while (node) {
        if (depth > deepest) {
            deepest = depth;
            if (deepest > cap) return deepest;
        }
        if (node.first_child()) {
            node = node.first_child();
            ++depth;
            continue;
        }
        while (node && !node.next_sibling()) {
            node = node.parent();
            --depth;
            if (node == root) return deepest;
        }
        if (node) node = node.next_sibling();
    }
    return deepest;
}

const bool registered = quill::RegisterComponent<DTextSource>("DTextSource", [](auto& t) {
    t.Field("resource", &DTextSource::resource);
    t.Field("language", &DTextSource::language);
    t.Field("runtimeLanguageDefinition", &DTextSource::runtimeLanguageDefinition);
});

} // namespace

// ---- Key ----

DTextSource::Key::Key(std::string key) : _allKeys(std::vector<std::string> { std::move(key) }) {}
DTextSource::Key::Key(std::vector<std::string> parts) : _allKeys(std::move(parts)) {}
DTextSource::Key::Key(std::initializer_list<std::string> parts) : _allKeys(std::vector<std::string>(parts)) {}

DTextSource::Key::operator const std::vector<std::string>&() const
{
    static const std::vector<std::string> none;
    return _allKeys ? *_allKeys : none;
}

std::string DTextSource::Key::ToString() const
{
    if (!_allKeys || _allKeys->empty()) return "";
    std::string out = "[" + _allKeys->front() + "]";
    for (std::size_t i = 1; i < _allKeys->size(); ++i) out += ", " + (*_allKeys)[i];
    return out;
}

bool DTextSource::Key::EqualityComparer::operator()(const Key& a, const Key& b) const
{
    return a._allKeys && b._allKeys && *a._allKeys == *b._allKeys;
}

std::size_t DTextSource::Key::EqualityComparer::operator()(const Key& key) const
{
    std::uint32_t hash = 19;
    if (key._allKeys) {
        for (const std::string& part : *key._allKeys) {
            hash = hash * 31u + static_cast<std::uint32_t>(std::hash<std::string> {}(part));
        }
    }
    return hash;
}

// ---- DTextSource ----

const std::map<quill::SystemLanguage, std::string>& DTextSource::LanguageTable()
{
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

DTextSource::DTextSource() : _SystemLanguagesToCodes(LanguageTable()) {}

void DTextSource::TakeDeviceLanguage()
{
    auto it = _SystemLanguagesToCodes.find(quill::Device::Language());
    language = it != _SystemLanguagesToCodes.end() ? it->second : DEFAULT_LANGUAGE_CODE;
}

void DTextSource::Init(bool forced)
{
    if (inited && !forced) return;
    if (runtimeLanguageDefinition) TakeDeviceLanguage();
    auto file = quill::Resources::Find(resource, { ".xml", ".txt" });
    std::optional<std::string> text;
    if (file) text = quill::Resources::ReadFile(*file);
    if (!text) {
        quill::Log::Error("DTextSource: no text resource '" + resource + "'; the dictionary is empty");
        Clear();
        inited = true;
        return;
    }
    Build(std::move(*text), resource);
}

bool DTextSource::InitFromText(std::string text, std::string_view sourceName)
{
    if (runtimeLanguageDefinition) TakeDeviceLanguage();
    return Build(std::move(text), sourceName);
}

void DTextSource::Clear()
{
    _loadOrder.clear();
    dictionary = Dictionary(0, Key::EqualityComparer {}, Key::EqualityComparer {});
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
        quill::Log::Error("DTextSource: '" + name + "' is not well-formed XML at " + PlaceOf(text, parsed.offset)
            + ": " + parsed.description() + "; the dictionary is empty");
        return false;
    }
    if (DepthOf(doc, MAX_XML_DEPTH) > MAX_XML_DEPTH) {
        quill::Log::Error("DTextSource: '" + name + "' is nested deeper than " + std::to_string(MAX_XML_DEPTH)
            + " levels; the dictionary is empty");
        return false;
    }
    pugi::xml_node root = doc.document_element();

    // The first entry fixes the columns: language codes and, in their order, the extra keys.
    pugi::xml_node first = root.select_node("*").node();
    for (pugi::xml_attribute a = first.first_attribute(); a; a = a.next_attribute()) {
        bool isCode = false;
        for (const auto& row : _SystemLanguagesToCodes) isCode = isCode || row.second == a.name();
        (isCode ? languageCodes : extraKeys).emplace_back(a.name());
    }
    bool known = false;
    for (const std::string& code : languageCodes) known = known || code == language;
    if (language.empty() || !known) language = DEFAULT_LANGUAGE_CODE;

    // `language` is one of the six codes here, so the query is always well formed.
    pugi::xpath_node_set selected = root.select_nodes(("*[@" + language + "]").c_str());
    selected.sort();
    dictionary.reserve(selected.size());
    _loadOrder.reserve(selected.size());

    for (const pugi::xpath_node& found : selected) {
        pugi::xml_node entry = found.node();
        std::vector<std::string> parts;
        parts.reserve(1 + extraKeys.size());
        parts.emplace_back(entry.name());
        bool complete = true;
        for (const std::string& extra : extraKeys) {
            pugi::xml_attribute a = entry.attribute(extra.c_str());
            if (!a) {
                quill::Log::Error("DTextSource: entry '" + std::string(entry.name()) + "' at " + name + ":"
                    + PlaceOf(text, entry.offset_debug()) + " has no key attribute '" + extra + "'; skipped");
                complete = false;
                break;
            }
            parts.emplace_back(Escaped(a.value()));
        }
        if (!complete) continue;

        const char* value = entry.attribute(language.c_str()).value();
        if (*value == '\0') value = entry.attribute(DEFAULT_LANGUAGE_CODE).value();

        auto [it, added] = dictionary.try_emplace(Key(std::move(parts)), Escaped(value));
        if (!added) {
            quill::Log::Info("В словаре локализации есть дубликаты! Они будут пропущены.");
            continue;
        }
        _loadOrder.push_back(&*it);
    }
    return true;
}

void DTextSource::ChangeLanguage(const std::string& other)
{
    bool known = false;
    for (const std::string& code : languageCodes) known = known || code == other;
    if (!known) quill::Log::Info("Язык сменён на неизвестый, будет использован язык по умолчанию.");
    language = other;
    inited = false;
    Init(false);
}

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

std::string DTextSource::GetLocalText(int index)
{
    Init(false);
    if (index < 0 || index >= KeysTotal()) return "";
    return _loadOrder[static_cast<std::size_t>(index)]->second;
}

std::string DTextSource::GetLocalText(const Key& key) const
{
    auto it = dictionary.find(key);
    if (it != dictionary.end()) return it->second;
    quill::Log::Error("Не найден ключ локализации: " + key.ToString());
    return "";
}

} // namespace DTools
