// Script commands of the ads: "ads SETTINGS" sets the local ad network's outcomes from that
// moment on (fill outcomes from the next load, viewer outcomes and show failures from the next
// show), with the same words as --ads.
#pragma once

namespace quill {

class HostAds;
class ScriptRunner;

class AdsScriptCommands {
public:
    static void Add(ScriptRunner& runner, HostAds& ads);
};

} // namespace quill
