#pragma once
// Lock-step runs (--lockstep): game time advances only in batches. A batch begins with each
// received text (and with the run's first client) and ends at the next decision point — the
// dropper holds an orb and no instruction runs — at the loss, or after MaxBatchSteps physics
// steps; its last event is an update with the state at that point, and the next message waits
// in the server's queue until then. Between batches game time stands still. Lives on the
// server's object, so a restart (a batch that reloads the play scene) keeps it.
#include <cstdint>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/Routine.h"
#include "game/websocket/SocketEvent.h"

namespace game {

class InputController;
class SocketController;

class LockstepController : public engine::Component {
public:
    static constexpr int64_t MaxBatchSteps = 3000;

    // Scene data: the play scene's input controller, set anew by every play scene.
    engine::Ref<InputController> Input;

    bool running() const { return running_; }
    // Nothing to do until a client speaks: no batch runs and its events have all gone out.
    // Only then may a fast run wait for the client.
    bool Idle() const;
    // A client connected. The run's first client gets the game run to its first decision
    // point: true when that batch began (its update is the client's state on connect).
    bool OnClientOpened();

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

private:
    void OnMessage(const SocketMessage& message);
    void OnSceneChange(const std::string& from, const std::string& to);
    void OnSceneChanged(const std::string& scene);
    void BeginBatch();
    void EndBatch();
    // After every frame: has the batch come to its end?
    engine::Routine Watch();
    bool BatchOver() const;

    engine::Ref<SocketController> server_;
    bool awake_ = false;
    bool running_ = false;
    bool connected_ = false;
    // Between leaving a scene and the new one's arrival: no game to judge.
    bool sceneChanging_ = false;
};

}  // namespace game
