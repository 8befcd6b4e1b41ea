// Scripts are outside input: any bytes must either be refused with a message that names the
// script and a line, or split into lines every one of which the runner accepts or refuses the
// same way; nothing may crash, hang or throw. Every word read, quoted again, reads back as itself.
#include "host/script/ScriptParser.h"
#include "host/script/ScriptRunner.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {
// The runner only checks the lines here; a world is needed to build it, never used.
class IdleWorld : public quill::ScriptWorld {
public:
    void StepFrame() override { }
    void SetPointer(quill::Vec2, bool) override { }
    void SetBackKey(bool) override { }
    quill::TargetInfo FindTarget(const std::string&) override { return {}; }
    quill::Vec2 CanvasToScreen(quill::Vec2 c) override { return c; }
    quill::Vec2 CanvasToScreenDelta(quill::Vec2 c) override { return c; }
    std::optional<std::string> TextOf(const std::string&, std::string&) override { return std::nullopt; }
    std::optional<std::string> Pref(const std::string&, std::string&) override { return std::nullopt; }
    int SceneIndex() override { return 0; }
    bool Screenshot(const std::filesystem::path&, std::string&) override { return false; }
    bool SetLanguage(const std::string&, std::string&) override { return false; }
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static IdleWorld world;
    static quill::ScriptRunner runner(world);
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    quill::ScriptParseResult parsed = quill::ScriptParser::Parse(text, "fuzz.script");
    if (!parsed.ok) {
        if (!parsed.error.starts_with("fuzz.script:")) std::abort();
        return 0;
    }
    for (const quill::ScriptLine& line : parsed.script.lines) {
        if (line.words.empty() || line.number < 1) std::abort();
        for (const std::string& word : line.words) {
            const std::optional<std::string> quoted = quill::ScriptParser::Quote(word);
            if (!quoted) std::abort(); // a word never holds a line feed
            const quill::ScriptParseResult again = quill::ScriptParser::Parse("w " + *quoted, "again.script");
            if (!again.ok || again.script.lines.size() != 1 || again.script.lines[0].words.size() != 2
                || again.script.lines[0].words[1] != word)
                std::abort();
        }
    }
    const std::string problem = runner.Validate(parsed.script);
    if (!problem.empty() && !problem.starts_with("fuzz.script:")) std::abort();
    return 0;
}
