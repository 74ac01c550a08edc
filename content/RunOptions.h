#pragma once
// What the command line asks of the scenes: the bot environment's server, lock-step and the
// recorder. The default is the game as a player gets it.
#include <optional>
#include <string>

#include "game/socket/Recording.h"

namespace content {

struct RunOptions {
    // --port: the server's port (0: any free one). With it, or with Lockstep, the server runs
    // whatever config.json says, and a client gets the current state when it connects.
    std::optional<int> Port;
    // --lockstep: game time advances only in batches, from one message to the next decision.
    bool Lockstep = false;
    // --record: the file the run's received messages go to (written when the run ends).
    std::optional<std::string> Record;
    // What the recording starts with: scene, seed, kind, settings.
    game::Recording Recording;
    // --replay: the server takes what the replay feeds it and listens nowhere; a recorder that
    // writes nothing sees what it dispatched.
    bool Replay = false;
    // --fast: no pace of its own to keep, so the server waits for a client that falls behind.
    bool Fast = false;

    // The run asked for the server on the command line.
    bool ServerByRun() const { return Port.has_value() || Lockstep || Replay; }
};

}  // namespace content
