#pragma once
// SIGTERM, SIGINT and SIGHUP end the run the orderly way, as the game's own Exit does: the
// handler only records the signal, and the frame loop, which looks between frames, asks the
// engine to quit. The run then ends as after any quit: the frame in progress completes, every
// component's destroy step runs (so what the game still has to write or close is written and
// closed) and the exit code is 0.
//
// A signal that was ignored when the program started (nohup, a background job) stays ignored.
// A second signal of the same kind while the run is ending takes the system's default action,
// so a shutdown that hangs can still be cut short.
#include <string>

namespace engine {

class QuitSignals {
public:
    // Installs the handlers for the process, except for signals it ignores. Idempotent.
    static void Install();
    // The signal received since Install (or the last Clear), or 0.
    static int Received();
    // Forgets a received signal (tests).
    static void Clear();
    // "SIGTERM", "SIGINT", "SIGHUP", or the number for another.
    static std::string Name(int signal);
};

}  // namespace engine
