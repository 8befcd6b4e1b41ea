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

int RunPolicyCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err)
{
    if (args.size() != 1 || args[0].empty() || args[0].rfind("--", 0) == 0) {
        err << "usage: quillmere policy FILE\n";
        return 2;
    }
    const std::string& file = args[0];
    std::optional<std::string> text = quill::Resources::ReadFile(file);
    if (!text) {
        err << "policy: cannot read '" << file << "'\n";
        return 1;
    }

    quill::LogToStream logToErr(err);
    // The file stands for the cache; its time stamp is the file's, so an empty file has no data.
    std::error_code ec;
    auto stamp = std::filesystem::last_write_time(file, ec);
    std::string lastUpdateTime = ec ? "unknown" : std::to_string(stamp.time_since_epoch().count());
    PolicyTextCache::Use(std::make_unique<PolicyTextCache>(lastUpdateTime, std::move(*text), file));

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
    if (!loader.Result()) err << "policy: '" << file << "' is empty: nothing to convert\n";
    if (loader.Result() == false) err << "policy: '" << file << "' was not converted (Result false)\n";

    engine.Destroy(&holder);
    PolicyTextCache::Unload();

    quill::WritePrettyJson(root, out);
    return converted ? 0 : 1;
}
