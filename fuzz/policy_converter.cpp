// Fuzz target: the policy converter, as a host drives it (Init over the cached page, redirect
// notices included), then the link areas over vertices laid out for the converted text and a
// few taps.
#include "platform/device/Device.h"
#include "platform/log/Log.h"
#include "platform/scene/Engine.h"
#include "policy/DocLoader.h"
#include "policy/HypertextContainer.h"
#include "policy/PolicyTextCache.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static quill::Engine* engine = [] {
        quill::Log::SetEchoToStderr(false);
        quill::Device::SetUrlOpener([](const std::string&) { return true; });
        return new quill::Engine();
    }();
    std::string page(reinterpret_cast<const char*>(data), size);
    PolicyTextCache::Use(std::make_unique<PolicyTextCache>("fuzz", page, "fuzz.html"));

    auto& holder = engine->CreateObject("Policy");
    DocLoader& loader = holder.AddComponent<DocLoader>();
    HypertextContainer& links = holder.AddComponent<HypertextContainer>();
    loader.Init("https://fuzz.example/", quill::Color { 0.2f, 0.4f, 1.0f, 1.0f }, &links);

    // Four vertices per character, 40 characters to a line.
    const std::string& text = loader.LoadedText();
    std::vector<quill::Vec2> vertices;
    int column = 0, line = 0;
    for (unsigned char c : text) {
        if ((c & 0xC0) == 0x80) continue;
        float x = column * 10.0f, y = line * -30.0f;
        vertices.insert(vertices.end(), { { x, y - 20 }, { x, y }, { x + 10, y }, { x + 10, y - 20 } });
        if (++column == 40 || c == '\n') column = 0, ++line;
    }
    links.OnGeometryRebuilt(vertices);
    for (const auto& info : links.HrefInfos()) {
        for (const quill::Rect& box : info.boxes)
            links.OnTap(box.Center());
    }

    engine->Destroy(&holder);
    engine->Frame(1.0f / 60.0f);
    return 0;
}
