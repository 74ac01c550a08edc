#pragma once
// Connects the "Main" scene's input controller to the WebSocket server when there is one: the
// server hands each client's instruction tree to the controller, and the controller's forwarded
// events go out to every client. Neither of the two includes the other; this is their wiring.
//
// In a run that asked for the server on its command line, a client that connects gets the
// current state (one update event) at once; in a lock-step run the first client gets the game
// run to its first decision point instead, whose batch ends with that update.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "game/records/Events.h"

namespace engine {
class RenderSystem;
}
namespace game {
class InputController;
class LockstepController;
class SocketConnection;
struct SocketMessage;
class InstructionArgument;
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

    // The requests a client may send, each answered to that client only (see docs/api.md, "The
    // learning-environment additions"):
    //   {"OpCode":"Frame","Arguments":[width,height]}  one binary message, width*height*3 bytes
    //       of RGB, the screen as the game draws it, scaled to that size
    //   {"OpCode":"Geometry"}  one text, {"Geometry":{...}}: the jar's, the dropper's and the
    //       view's numbers, as the running game has them
    // A headless game draws nothing until the first frame is asked for; then an offscreen
    // renderer is made (and kept) and draws only when asked.
    bool TakeRequest(const game::SocketMessage& message);
    std::vector<uint8_t> Frame(int width, int height);
    std::string Geometry() const;
    // The most bytes one frame may have: well under what a client may leave unread.
    static constexpr int64_t MaxFrameBytes = 2 << 20;
    // The longest text read as a request; a longer one is an instruction tree as before.
    static constexpr size_t MaxRequestLength = 1024;

private:
    void Forward(const game::BaseEvent& event);
    void OnOpen(const std::shared_ptr<game::SocketConnection>& connection);
    // The controller as the server knows it: the key of its registration.
    game::InputController* registered_ = nullptr;
};

}  // namespace content
