/*
 * Joins the scene's input controller to the running server, if there is one, while this component
 * lives. Start subscribes Forward to the controller's events and registers the controller for
 * incoming instructions; from then on an opened connection reaches OnOpen and a forwarded event is
 * broadcast. OnDestroy takes the same subscriptions out again.
 */
#include "content/ServerLink.h"

#include "engine/core/GameObject.h"
#include "game/instructions/InputController.h"
#include "game/socket/LockstepController.h"
#include "game/socket/SocketController.h"

namespace content {

void ServerLink::Start() {
    game::InputController* input = Input.Get();
    if (!input) return;
    input->OnForward.Add(this, &ServerLink::Forward);
    if (auto* server = game::SocketController::Instance()) {
        server->On(input, &game::InputController::InitializeInstruction);
        server->OnOpenEvent.Add(this, &ServerLink::OnOpen);
        if (auto* lockstep = server->gameObject().GetComponent<game::LockstepController>()) lockstep->Input = input;
        // Set only when a server was found, so OnDestroy can tell whether there is a registration
        // to remove, and has its key even if Input no longer resolves.
        registered_ = input;
    }
}

void ServerLink::OnOpen(const std::shared_ptr<game::SocketConnection>& connection) {
    auto* server = game::SocketController::Instance();
    game::InputController* input = Input.Get();
    if (!server || !input) return;
    if (auto* lockstep = server->gameObject().GetComponent<game::LockstepController>()) {
        // The batch under way (perhaps one this client's arrival began) ends with the state.
        if (lockstep->OnClientOpened() || lockstep->running()) return;
    }
    // Outside lock-step the state goes to the newly opened connection alone, and nothing is sent
    // when Snapshot yields no value.
    if (!StateOnConnect) return;
    if (auto snapshot = input->Snapshot()) server->Send(connection, *snapshot);
}

void ServerLink::OnDestroy() {
    if (game::InputController* input = Input.Get()) input->OnForward.Remove(this, &ServerLink::Forward);
    if (!registered_) return;
    if (auto* server = game::SocketController::Instance()) {
        server->Remove(registered_, &game::InputController::InitializeInstruction);
        server->OnOpenEvent.Remove(this, &ServerLink::OnOpen);
    }
    registered_ = nullptr;
}

void ServerLink::Forward(const game::BaseEvent& event) {
    if (auto* server = game::SocketController::Instance()) server->Broadcast(event);
}

}  // namespace content
