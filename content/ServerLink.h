#pragma once
// Connects the "Main" scene's input controller to the WebSocket server when there is one: the
// server hands each client's instruction tree to the controller, and the controller's forwarded
// events go out to every client. Neither of the two includes the other; this is their wiring.
#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "game/records/Events.h"

namespace game {
class InputController;
}

namespace content {

class ServerLink : public engine::Component {
public:
    // Scene data: the controller on the same object.
    engine::Ref<game::InputController> Input;

    // The server of this run exists from the first frame of a scene that has one (it is
    // persistent across restarts), so the connection is made at start.
    void Start() override;
    // The server keeps a plain pointer to the controller: the registration goes with it.
    void OnDestroy() override;

private:
    void Forward(const game::BaseEvent& event);
    // The controller as the server knows it: the key of its registration.
    game::InputController* registered_ = nullptr;
};

}  // namespace content
