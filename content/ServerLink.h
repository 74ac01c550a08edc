#pragma once
// Connects the "Main" scene's input controller to the WebSocket server when there is one: the
// server hands each client's instruction tree to the controller, and the controller's forwarded
// events go out to every client. Neither of the two includes the other; this is their wiring.
//
// In a run that asked for the server on its command line, a client that connects gets the
// current state (one update event) at once; in a lock-step run the first client gets the game
// run to its first decision point instead, whose batch ends with that update.
#include <memory>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "game/records/Events.h"

namespace game {
class InputController;
class LockstepController;
class SocketConnection;
}  // namespace game

namespace content {

class ServerLink : public engine::Component {
public:
    // Scene data: the controller on the same object.
    engine::Ref<game::InputController> Input;
    // Scene data: a client that connects gets the current state.
    bool StateOnConnect = false;

    // The server of this run exists from the first frame of a scene that has one (it is
    // persistent across restarts), so the connection is made at start.
    void Start() override;
    // The server keeps a plain pointer to the controller: the registration goes with it.
    void OnDestroy() override;

private:
    void Forward(const game::BaseEvent& event);
    void OnOpen(const std::shared_ptr<game::SocketConnection>& connection);
    // The controller as the server knows it: the key of its registration.
    game::InputController* registered_ = nullptr;
};

}  // namespace content
