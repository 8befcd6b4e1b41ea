// The "ads" script command.
#include "host/shell/AdsScriptCommands.h"

#include "host/script/ScriptRunner.h"
#include "host/shell/HostAds.h"

namespace quill {

namespace {
// Registers one command that hands its words, joined again by single blanks, to the ad host. The
// check parses them into a throwaway config first, so bad settings are refused before the script
// starts.
std::string Settings(const ScriptLine& line)
{
    std::string words;
    for (size_t i = 1; i < line.words.size(); ++i)
        words += (i > 1 ? " " : "") + line.words[i];
    return words;
}
} // namespace

void AdsScriptCommands::Add(ScriptRunner& runner, HostAds& ads)
{
    HostAds* host = &ads;
    runner.AddCommand("ads",
        { 1, 12,
            "ads WORD... (banner=fill|nofill interstitial=fill|nofill|fail rewarded=manual|watch|skip|nofill|fail "
            "latency=S video=S auto-close=S)",
            [](const ScriptLine& l) {
                AdNetworkConfig config;
                std::string error = LocalAdNetwork::ParseSettings(Settings(l), config);
                // Drops the parser's prefix up to the first colon and blank, since Validate adds
                // its own.
                return error.empty() ? error : error.substr(error.find(':') + 2);
            },
            [host](const ScriptLine& l, ScriptWorld&) { return host->ApplySettings(Settings(l)); } });
}

} // namespace quill
