#include "content/ServerLink.h"

#include "game/instructions/InputController.h"
#include "game/socket/SocketController.h"

namespace content {

void ServerLink::Start() {
    game::InputController* input = Input.Get();
    if (!input) return;
    input->OnForward.Add(this, &ServerLink::Forward);
    if (auto* server = game::SocketController::Instance()) {
        server->On(input, &game::InputController::InitializeInstruction);
        registered_ = input;
    }
}

void ServerLink::OnDestroy() {
    if (game::InputController* input = Input.Get()) input->OnForward.Remove(this, &ServerLink::Forward);
    if (!registered_) return;
    if (auto* server = game::SocketController::Instance())
        server->Remove(registered_, &game::InputController::InitializeInstruction);
    registered_ = nullptr;
}

void ServerLink::Forward(const game::BaseEvent& event) {
    if (auto* server = game::SocketController::Instance()) server->Broadcast(event);
}

}  // namespace content
