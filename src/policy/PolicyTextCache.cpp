// Loading of the policy text cache asset: a JSON object with the text fields "lastUpdateTime"
// and "textData" (the raw page).
#include "policy/PolicyTextCache.h"

#include "platform/log/Log.h"
#include "platform/resources/Resources.h"

#include <json/json.h>
#include <sstream>

std::unique_ptr<PolicyTextCache> PolicyTextCache::m_instance;
bool PolicyTextCache::_loaded = false;

PolicyTextCache::PolicyTextCache(std::string updateTime, std::string text, std::string origin)
    : lastUpdateTime(std::move(updateTime))
    , textData(std::move(text))
    , _origin(std::move(origin))
{
}

PolicyTextCache* PolicyTextCache::Instance()
{
    if (!_loaded) {
        // Set before the load, so a failed one is remembered as well: later calls return null
        // without trying, or logging, again until Unload or Use.
        _loaded = true;
        m_instance = Load("PolicyTextCache");
    }
    return m_instance.get();
}

// Takes ownership and destroys the previous cache, so pointers handed out earlier by Instance end
// here. A null cache also counts as loaded: Instance then returns null and leaves the asset alone.
void PolicyTextCache::Use(std::unique_ptr<PolicyTextCache> cache)
{
    m_instance = std::move(cache);
    _loaded = true;
}

void PolicyTextCache::Unload()
{
    m_instance.reset();
    _loaded = false;
}

// Returns null when the file is missing or does not parse, but an empty cache, whose HasData is
// false, when the JSON is valid and has the wrong shape.
std::unique_ptr<PolicyTextCache> PolicyTextCache::Load(const std::string& resourcePath)
{
    std::optional<std::string> text = quill::Resources::LoadText(resourcePath, { ".json" });
    if (!text) return nullptr; // the resources have logged it
    Json::CharReaderBuilder builder;
    builder["collectComments"] = false;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    Json::Value root;
    std::string errors;
    if (!reader->parse(text->data(), text->data() + text->size(), &root, &errors)) {
        std::string oneLine;
        std::istringstream lines(errors);
        for (std::string line; std::getline(lines, line);) {
            std::size_t b = line.find_first_not_of(" *");
            if (b == std::string::npos) continue;
            oneLine += (oneLine.empty() ? "" : " ") + line.substr(b);
        }
        quill::Log::Error("PolicyTextCache: '" + resourcePath + ".json' is not valid JSON: " + oneLine);
        return nullptr;
    }
    auto cache = std::make_unique<PolicyTextCache>();
    cache->_origin = resourcePath;
    if (!root.isObject()) {
        quill::Log::Error("PolicyTextCache: '" + resourcePath + ".json' holds no object; the cache is empty");
        return cache;
    }
    for (const char* field : { "lastUpdateTime", "textData" }) {
        const Json::Value& v = root[field];
        if (!v.isString()) {
            quill::Log::Error(
                "PolicyTextCache: '" + resourcePath + ".json' has no text field '" + field + "'; the cache is empty");
            // A new object is returned instead of the half-filled one: with a good lastUpdateTime
            // and no textData, the time read already must not survive.
            return std::make_unique<PolicyTextCache>(std::string(), std::string(), resourcePath);
        }
        (std::string_view(field) == "textData" ? cache->textData : cache->lastUpdateTime) = v.asString();
    }
    return cache;
}
