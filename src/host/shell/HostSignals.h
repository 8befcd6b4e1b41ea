// Ctrl-C (SIGINT) and SIGTERM while the host runs: the handler only notes the signal, and the
// frame loop and the script runner look at it between frames, so a run stops at the end of the
// frame it arrived in. A second signal of the same kind ends the process at once.
#pragma once

#include <string>

namespace quill {

class HostSignals {
public:
    // Installs the handlers and clears what an earlier run noted. A signal that the process
    // inherited as ignored (a job started with nohup) stays ignored.
    static void Install();
    static void Restore(); // the dispositions before Install

    static int Pending(); // the signal that arrived, 0 when none
    static void Clear();
    static std::string Name(int signal); // "SIGINT", "SIGTERM"
    static int ExitCode(int signal) { return 128 + signal; } // as shells report a signal
};

} // namespace quill
