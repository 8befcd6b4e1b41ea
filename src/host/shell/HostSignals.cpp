// The signal handlers of the host: async-signal-safe, they store the number and nothing else.
#include "host/shell/HostSignals.h"

#include <csignal>

namespace quill {

namespace {
volatile std::sig_atomic_t pendingSignal = 0;
struct sigaction previousInt {
}, previousTerm {};
bool installed = false;

extern "C" void NoteSignal(int signal) { pendingSignal = signal; }

void InstallOne(int signal, struct sigaction& previous)
{
    sigaction(signal, nullptr, &previous);
    if (previous.sa_handler == SIG_IGN) return;
    struct sigaction action { };
    action.sa_handler = NoteSignal;
    sigemptyset(&action.sa_mask);
    // The first signal asks the loop to stop; the handler then falls back to the default, so a
    // run stuck inside one frame still ends on the second Ctrl-C.
    action.sa_flags = SA_RESETHAND | SA_RESTART;
    sigaction(signal, &action, nullptr);
}
} // namespace

void HostSignals::Install()
{
    Restore();
    pendingSignal = 0;
    InstallOne(SIGINT, previousInt);
    InstallOne(SIGTERM, previousTerm);
    installed = true;
}

void HostSignals::Restore()
{
    if (!installed) return;
    sigaction(SIGINT, &previousInt, nullptr);
    sigaction(SIGTERM, &previousTerm, nullptr);
    installed = false;
}

int HostSignals::Pending() { return pendingSignal; }

void HostSignals::Clear() { pendingSignal = 0; }

std::string HostSignals::Name(int signal)
{
    switch (signal) {
    case SIGINT:
        return "SIGINT";
    case SIGTERM:
        return "SIGTERM";
    default:
        return "signal " + std::to_string(signal);
    }
}

} // namespace quill
