// The policy text cache: a data asset of the app holding the raw policy page and its time
// stamp, filled when the app is built and only read at run time.
#pragma once

#include <memory>
#include <string>

class PolicyTextCache {
public:
    PolicyTextCache() = default;
    PolicyTextCache(std::string lastUpdateTime, std::string textData, std::string origin = "PolicyTextCache");

    // The asset "PolicyTextCache" (assets/PolicyTextCache.json), loaded on first use; none, after
    // one error line, when it is missing or broken.
    static PolicyTextCache* Instance();
    static void Use(std::unique_ptr<PolicyTextCache> cache); // puts another cache in its place
    static void Unload(); // the next Instance loads the asset again
    static std::unique_ptr<PolicyTextCache> Load(const std::string& resourcePath);

    bool HasData() const { return !lastUpdateTime.empty() && !textData.empty(); }
    const std::string& Read() const { return textData; }
    void Write(const std::string& policyRawText) { } // the asset is filled at build time only
    const std::string& Origin() const { return _origin; } // what error lines call the page

    std::string lastUpdateTime;
    std::string textData;

private:
    std::string _origin = "PolicyTextCache";
    static std::unique_ptr<PolicyTextCache> m_instance;
    static bool _loaded;
};
