// The policy command: a page converted by a DocLoader in a scene of its own, printed as JSON.
#include "policy/PolicyCommand.h"

#include "platform/log/Log.h"
#include "platform/resources/JsonText.h"
#include "platform/resources/Resources.h"
#include "platform/scene/Engine.h"
#include "policy/DocLoader.h"
#include "policy/HypertextContainer.h"
#include "policy/PolicyTextCache.h"

#include <filesystem>
#include <json/json.h>
#include <memory>
#include <optional>
#include <sstream>

namespace {

// The page and time stamp of a cache asset: a JSON object with the text fields "lastUpdateTime"
// and "textData". The page replaces `text`.
bool ReadCacheAsset(std::string& text, std::string& lastUpdateTime, std::string& problem)
{
    Json::CharReaderBuilder builder;
    builder["collectComments"] = false;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    Json::Value root;
    std::string errors;
    if (!reader->parse(text.data(), text.data() + text.size(), &root, &errors)) {
        problem = "it is not valid JSON (" + errors.substr(0, errors.find('\n')) + ")";
        return false;
    }
    if (!root.isObject()) {
        problem = "it holds no object";
        return false;
    }
    for (const char* field : { "lastUpdateTime", "textData" }) {
        if (!root[field].isString()) {
            problem = std::string("it has no text field '") + field + "'";
            return false;
        }
    }
    lastUpdateTime = root["lastUpdateTime"].asString();
    text = root["textData"].asString();
    return true;
}

} // namespace

int RunPolicyCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err)
{
    if (args.size() != 1 || args[0].empty() || args[0].rfind("--", 0) == 0) {
        err << "usage: quillmere policy FILE\n";
        return 2;
    }
    const std::string& file = args[0];
    std::string why;
    std::optional<std::string> text = quill::Resources::ReadFile(file, MaxPolicyBytes, &why);
    if (!text) {
        err << "policy: cannot read '" << file << "': " << why << "\n";
        return 1;
    }

    // The file stands for the cache: a page, or a cache asset itself (the app's own
    // PolicyTextCache.json), whose page and time stamp are taken.
    std::string lastUpdateTime;
    const size_t firstChar = text->find_first_not_of(" \t\r\n");
    if (firstChar != std::string::npos && (*text)[firstChar] == '{') {
        std::string problem;
        if (!ReadCacheAsset(*text, lastUpdateTime, problem)) {
            err << "policy: '" << file << "' is not a policy cache asset: " << problem << "\n";
            return 1;
        }
    } else {
        // A page's time stamp is the file's, so an empty file has no data.
        std::error_code ec;
        auto stamp = std::filesystem::last_write_time(file, ec);
        lastUpdateTime = ec ? "unknown" : std::to_string(static_cast<long long>(stamp.time_since_epoch().count()));
    }
    PolicyTextCache::Use(std::make_unique<PolicyTextCache>(lastUpdateTime, std::move(*text), file));

    // The loader's lines are held back until the outcome is known: the reason of a failure goes
    // into the one line that says so, the other lines are printed as they came.
    std::ostringstream held;
    std::optional<quill::LogToStream> logToHeld(std::in_place, held);
    std::unique_ptr<quill::Engine> ownEngine;
    if (!quill::Engine::TryCurrent()) ownEngine = std::make_unique<quill::Engine>();
    quill::Engine& engine = quill::Engine::Current();
    auto& holder = engine.CreateObject("PolicyCommand");
    DocLoader& loader = holder.AddComponent<DocLoader>();
    HypertextContainer& links = holder.AddComponent<HypertextContainer>();
    loader.Init("", quill::Color { 0, 0, 1, 1 }, &links);

    Json::Value root(Json::objectValue);
    root["file"] = file;
    if (loader.Result()) {
        root["Result"] = *loader.Result();
    } else {
        root["Result"] = Json::Value::null;
    }
    root["LoadedHeader"] = loader.LoadedHeader();
    root["LoadedText"] = loader.LoadedText();
    root["textUrl"] = loader.TextUrl();
    root["divId"] = loader.DIV_ID;
    Json::Value hrefs(Json::arrayValue);
    for (const HypertextContainer::HrefInfo& info : links.HrefInfos()) {
        Json::Value h(Json::objectValue);
        h["first"] = info.startVertexIndex / 4;
        h["last"] = (info.endVertexIndex - 3) / 4;
        h["href"] = info.link;
        hrefs.append(h);
    }
    root["links"] = hrefs;
    const bool converted = loader.Result() == true;
    const std::string reason = loader.FailureReason();
    logToHeld.reset();
    std::istringstream lines(held.str());
    for (std::string line; std::getline(lines, line);) {
        if (loader.Result() == false && !reason.empty() && line.find(reason) != std::string::npos) continue;
        err << line << "\n";
    }
    if (!loader.Result()) err << "policy: '" << file << "' is empty: nothing to convert\n";
    if (loader.Result() == false) {
        err << "policy: '" << file << "' was not converted: " << (reason.empty() ? "Result false" : reason) << "\n";
    }

    engine.Destroy(&holder);
    PolicyTextCache::Unload();

    quill::WritePrettyJson(root, out);
    return converted ? 0 : 1;
}
