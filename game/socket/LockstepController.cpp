#include "game/socket/LockstepController.h"

#include <chrono>
#include <memory>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "game/instructions/InputController.h"
#include "game/scenes/SceneController.h"
#include "game/socket/SocketController.h"

namespace game {

void LockstepController::Awake() {
    awake_ = true;
    // Nothing moves before a client has said so.
    engine::Engine::Current().SetStepBudget(0);
}

void LockstepController::Start() {
    server_ = gameObject().GetComponent<SocketController>();
    if (SocketController* server = server_.Get()) server->OnMessageEvent.Add(this, &LockstepController::OnMessage);
    if (auto* scenes = SceneController::Instance()) {
        scenes->OnSceneChange.Add(this, &LockstepController::OnSceneChange);
        scenes->OnSceneChanged.Add(this, &LockstepController::OnSceneChanged);
    }
    // A fast run waits for the client here instead of running empty frames, but never while
    // events (a batch's closing update) still wait to go out: the client waits for those. The
    // short timeout lets the loop notice a quit.
    engine::Ref<LockstepController> self = this;
    engine::Engine::Current().SetIdleWait([self] {
        LockstepController* lockstep = self.Get();
        if (!lockstep || !lockstep->Idle()) return;
        if (SocketController* server = lockstep->server_.Get()) server->WaitForEvent(std::chrono::milliseconds(100));
    });
    StartCoroutine(Watch());
}

void LockstepController::OnDestroy() {
    if (!awake_) return;  // a copy in a reloaded scene that never took over
    if (SocketController* server = server_.Get()) server->OnMessageEvent.Remove(this, &LockstepController::OnMessage);
    if (auto* scenes = SceneController::Instance()) {
        scenes->OnSceneChange.Remove(this, &LockstepController::OnSceneChange);
        scenes->OnSceneChanged.Remove(this, &LockstepController::OnSceneChanged);
    }
    if (auto* engine = engine::Engine::TryCurrent()) {
        engine->SetStepBudget(std::nullopt);
        engine->SetIdleWait(nullptr);
    }
}

bool LockstepController::Idle() const {
    if (running_) return false;
    InputController* input = Input.Get();
    return !input || input->Broadcasts.Count() == 0;
}

bool LockstepController::OnClientOpened() {
    if (connected_) return false;
    connected_ = true;
    if (running_) return false;
    BeginBatch();
    return true;
}

void LockstepController::OnMessage(const SocketMessage& /*message*/) {
    // Every text makes a batch, one the game cannot read too: it ends at once, with the update
    // the client waits for.
    connected_ = true;
    BeginBatch();
}

void LockstepController::OnSceneChange(const std::string& /*from*/, const std::string& /*to*/) {
    sceneChanging_ = true;
}

void LockstepController::OnSceneChanged(const std::string& /*scene*/) { sceneChanging_ = false; }

void LockstepController::BeginBatch() {
    running_ = true;
    engine::Engine::Current().SetStepBudget(MaxBatchSteps);
    if (SocketController* server = server_.Get()) server->HoldMessages = true;
}

bool LockstepController::BatchOver() const {
    // Out of steps: whatever the state, the client gets it.
    if (engine::Engine::Current().gameTimeHeld()) return true;
    // A scene change (a restart) is not a state of the game: the batch goes on into the new one.
    // (The overlay covers the change from the request until the new scene has faded in.)
    if (sceneChanging_) return false;
    if (auto* scenes = SceneController::Instance(); scenes && scenes->IsTransition()) return false;
    InputController* input = Input.Get();
    if (!input) return false;
    return input->IsLost() || input->AtDecisionPoint();
}

void LockstepController::EndBatch() {
    running_ = false;
    engine::Engine::Current().SetStepBudget(0);
    // Behind the batch's own events, in the same queue: the update is the batch's last event.
    if (InputController* input = Input.Get())
        if (auto snapshot = input->Snapshot()) input->Broadcasts.Enqueue(std::make_shared<UpdateEvent>(*snapshot));
    if (SocketController* server = server_.Get()) server->HoldMessages = false;
}

engine::Routine LockstepController::Watch() {
    for (;;) {
        // After the frame's steps and routines: an orb that arrived in the hand in this frame
        // ends the batch before the next step.
        co_await engine::WaitForEndOfFrame{};
        if (running_ && BatchOver()) EndBatch();
    }
}

}  // namespace game
