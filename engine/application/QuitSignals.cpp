#include "engine/application/QuitSignals.h"

#include <csignal>
#include <signal.h>

namespace engine {
namespace {

// Written by the handler on whichever thread the signal lands, read by the frame loop.
volatile std::sig_atomic_t received = 0;

extern "C" void RecordSignal(int signal) { received = signal; }

}  // namespace

void QuitSignals::Install() {
    struct sigaction action {};
    action.sa_handler = RecordSignal;
    sigemptyset(&action.sa_mask);
    // Restarted system calls: the connection threads' blocking reads and writes go on.
    action.sa_flags = SA_RESTART | SA_RESETHAND;
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
        // A signal ignored when the program started stays ignored: `nohup` (hang-ups) and a
        // shell's background job (interrupts) ask for exactly that.
        struct sigaction previous {};
        if (::sigaction(signal, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN) continue;
        ::sigaction(signal, &action, nullptr);
    }
}

int QuitSignals::Received() { return received; }

void QuitSignals::Clear() { received = 0; }

std::string QuitSignals::Name(int signal) {
    switch (signal) {
        case SIGTERM:
            return "SIGTERM";
        case SIGINT:
            return "SIGINT";
        case SIGHUP:
            return "SIGHUP";
        default:
            return "signal " + std::to_string(signal);
    }
}

}  // namespace engine
