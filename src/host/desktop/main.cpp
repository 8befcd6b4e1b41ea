// quillmere: the app in a phone-shaped window, or headless for scripts and checks; "prefs",
// "policy", "dict" and "analytics" are the tools for stored preferences, policy pages,
// dictionaries and the analytics event log.
#include "host/desktop/DesktopServices.h"
#include "host/desktop/PrefsCommand.h"
#include "host/shell/AnalyticsCommand.h"
#include "host/shell/HostApp.h"
#include "host/shell/HostOptions.h"
#include "host/shell/ScreensCommand.h"
#include "localization/DictCommand.h"
#include "platform/device/Device.h"
#include "policy/PolicyCommand.h"

#include <iostream>
#include <malloc.h>

int main(int argc, char** argv)
{
    // Pictures and their decoding buffers (a megabyte or more each) go back to the system when
    // freed: with glibc's own threshold, which rises to the size of the last block freed, they
    // stayed in the heap, and a play-through held 14 MB more at its peak.
    mallopt(M_MMAP_THRESHOLD, 256 << 10);
    quill::HostOptions options;
    std::string out, err;
    const int parsed = options.Parse(argc, argv, out, err);
    std::cout << out;
    std::cerr << err;
    if (parsed >= 0) return parsed;

    if (options.subcommand == "prefs") {
        return quill::RunPrefsCommand(options.subcommandArgs, options.dataDir, std::cout, std::cerr);
    }
    if (options.subcommand == "analytics") {
        return quill::RunAnalyticsCommand(options.subcommandArgs, options.dataDir, std::cout, std::cerr);
    }
    if (options.subcommand == "policy") return RunPolicyCommand(options.subcommandArgs, std::cout, std::cerr);
    if (options.subcommand == "dict") {
        // --lang is a global option: it may stand before "dict" as well as after it.
        if (!options.lang.empty())
            options.subcommandArgs.insert(options.subcommandArgs.end(), { "--lang", options.lang });
        return RunDictCommand(options.subcommandArgs, std::cout, std::cerr);
    }
    if (options.subcommand == "screens")
        return quill::ScreensCommand::Run(
            options.subcommandArgs, options, quill::DesktopServices(), std::cout, std::cerr);
    if (options.dumpScene >= 0) return quill::HostApp::DumpScene(options, std::cout, std::cerr);
    quill::HostApp app(quill::DesktopServices());
    return app.Run(options);
}
