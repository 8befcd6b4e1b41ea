// quillmere: the app in a phone-shaped window, or headless for scripts and checks; its
// sub-commands (DesktopCommands: prefs, policy, dict, screens, analytics) take over the run.
#include "host/desktop/DesktopCommands.h"
#include "host/desktop/DesktopServices.h"
#include "host/shell/HostApp.h"
#include "host/shell/HostOptions.h"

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
    const int parsed = options.Parse(argc, argv, out, err, quill::DesktopCommands());
    std::cout << out;
    std::cerr << err;
    if (parsed >= 0) return parsed;

    if (options.command) return options.command->run(options.subcommandArgs, options, std::cout, std::cerr);
    if (options.dumpScene >= 0) return quill::HostApp::DumpScene(options, std::cout, std::cerr);
    quill::HostApp app(quill::DesktopServices());
    return app.Run(options);
}
