#pragma once
// The one place where the dropper is commanded, by API clients and by the local player alike.
//
// As executor it takes each instruction tree an API client sends, replaces whatever ran by it,
// tracks every started instruction, drives the dropper, measures a move's progress from the
// dropper's position at every physics step and starts children when the progress reaches their
// delays or their parent completes. As forwarder it queues the play field's events (one update
// snapshot in BroadcastUpdateInterval) and raises OnForward with them once per frame; content/
// connects that, and InitializeInstruction, to the server.
//
// Local input (LocalInput.cpp) drives the same dropper: pointer control by touch in a follow or
// a drag mode, and the pause, move, drop and ability actions. Every local command cancels the
// running instructions first, so the player always takes over from a client.
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/input/InputAction.h"
#include "game/instructions/Instruction.h"
#include "game/records/Events.h"

namespace engine {
class Image;
}

namespace game {

class FruitCollision;
class PlayerController;
class PopupController;
class SceneController;
class SettingsController;

// Events waiting to be broadcast. Any thread may add; the main thread takes them once per
// frame, oldest first.
class EventQueue {
public:
    void Enqueue(std::shared_ptr<const BaseEvent> event);
    std::shared_ptr<const BaseEvent> TryDequeue();
    size_t Count() const;

private:
    mutable std::mutex mutex_;
    std::deque<std::shared_ptr<const BaseEvent>> events_;
};

class InputController : public engine::Component {
public:
    using ActiveRef = std::shared_ptr<ActiveInstruction>;
    using CallbackContext = engine::InputAction::CallbackContext;

    // Scene data: the dropper all commands go to.
    engine::Ref<PlayerController> Player;
    // Every started instruction in start order. A completed one leaves at once, a cancelled one
    // at the next per-frame step.
    std::vector<ActiveRef> ActiveInstructions;
    // Update events seen since the last one forwarded.
    int32_t UpdateCount = 0;
    static constexpr int32_t BroadcastUpdateInterval = 30;
    // Scene data: false in lock-step runs, whose batches each end with an update of their own,
    // so that the one update of a batch tells the client the game waits for it.
    bool PeriodicUpdates = true;
    EventQueue Broadcasts;
    // Raised once per frame with each queued event, oldest first, for the API's clients.
    engine::Event<const BaseEvent&> OnForward;
    // The dropper's x when the running move started, and that move's target.
    float movementStart = 0;
    float movementEnd = 0;

    // Local pointer input: a press that began outside the side masks is in progress; the
    // pointer's world x at the last drag step (or at the start of the press).
    bool MouseIsDown = false;
    float MousePosition = 0;
    // Scene data: screen areas at the sides where a press does not count.
    engine::Ref<engine::Image> maskLeft;
    engine::Ref<engine::Image> maskRight;
    // Finger movements per frame up to this many world units do not drag the dropper.
    static constexpr float DragThreshold = 0.001f;

    // The singletons, looked up on each use; null when absent.
    static game::SceneController* Scenes();
    static game::SettingsController* Settings();
    static game::PopupController* Popups();

    // Receives one instruction tree from an API client.
    void InitializeInstruction(const Instruction& instruction);

    ActiveRef MapInstruction(const Instruction& instruction);
    void StartInstruction(const ActiveRef& instruction);
    // True when the instruction finished within the call.
    bool ProcessInstruction(ActiveInstruction& instruction);
    bool MoveInstruction(ActiveInstruction& instruction);
    bool DropInstruction();
    bool AbilityInstruction();
    // Arguments [speed, maxSteps]: completes at the end of the first frame at which the orb last
    // dropped (the dropper's orb, when it is out of the hand as the settle starts) has touched
    // something or left play, every orb in play moves slower than `speed` world units a second
    // and no merge happened in its last step or the one before; or once `maxSteps` physics steps
    // have gone by. Arguments that are not a speed of 0 or more and a whole number of steps of
    // 0 or more: written to the log, and it completes at once (as a code without a kind does).
    bool SettleInstruction(ActiveInstruction& instruction);
    // With a seed (the first argument, see InstructionArgument::ToSeed) the new game is the
    // one a run started with --seed and that seed plays: the generator is reseeded between the
    // old game's end and the new one's start.
    bool RestartInstruction(std::optional<uint64_t> seed = std::nullopt);

    // The first active instruction of that kind, in list order.
    bool TryGetInstruction(InstructionOpCode opCode, ActiveRef& activeInstruction) const;
    void CancelSameInstructionType(const ActiveInstruction& instruction);
    void CancelInstruction(ActiveInstruction& instruction);
    // Cancels every instruction in the list, whatever its state. Local input calls this.
    void CancelInstructions();
    void CompleteInstruction(const ActiveRef& instruction);
    void UpdateInstructionProgress(const ActiveRef& instruction, float progress);
    void UpdateMovementInstructions(float newPosition);
    // Every physics step: counts the running settle's steps and ends it at its limit.
    void UpdateSettleInstruction();
    // Every frame, after its physics steps: completes the running settle once the board rests.
    void CheckSettleRest();
    // Whether every orb in play moves slower than `speed` and the watched orb has landed.
    bool BoardAtRest(float speed) const;

    // The game waits for the player's next decision: the dropper holds an orb and no
    // instruction runs.
    bool AtDecisionPoint() const;
    // The game in this scene is lost.
    bool IsLost() const;
    // The whole play field now, as an update event; empty without a dropper.
    std::optional<UpdateEvent> Snapshot() const;

    // Handlers of the play field's events.
    // Every physics step: moves measure their progress, and one step in
    // BroadcastUpdateInterval queues the field's snapshot, as the step found it.
    void OnDropperStep(float location);
    void OnCombinationEvent(const CombinationEvent& combinationEvent);
    void OnPreviewEvent(const PreviewEvent& previewEvent);
    void OnOrbEvent(const AvailableEvent& orbEvent);
    void OnLooseEvent(const LooseEvent& looseEvent);

    // Local pointer input; positions in screen pixels.
    void MouseDropInput(float pressValue, engine::Vec2 position);
    void MouseMoveInput(engine::Vec2 mousePosition);
    void MouseMoveFollow(engine::Vec2 mousePosition);
    void MouseMoveDrag(engine::Vec2 mousePosition);
    // Handlers of the named input actions, called in every phase.
    void PauseInput(const CallbackContext& context);
    void MoveInput(const CallbackContext& context);
    void DropInput(const CallbackContext& context);
    void AbilityInput(const CallbackContext& context);

    void Update() override;

private:
    // The per-frame pointer step; does nothing without a pointer (a headless run).
    void UpdatePointer();
    // Whether the pointer moved in this frame or is pressed: a pointer that rests unpressed
    // leaves the dropper to the keys, the pad and the API's instructions.
    bool pointerUsed_ = false;
    // Off once a seeded restart asked for a new game: the rest of this one is not forwarded.
    bool forwarding_ = true;
    // The running settle's watch: the orb it waits to land (none when the hand was not empty),
    // its bounds, and the physics steps it has waited.
    struct Settling {
        engine::Ref<FruitCollision> orb;
        bool watchesOrb = false;
        float speed = 0;
        int64_t maxSteps = 0;
        int64_t steps = 0;
    };
    Settling settling_;
    // Physics steps seen, and the one of the last merge: a merge's new orb may still touch its
    // twin in the next step.
    int64_t stepCount_ = 0;
    int64_t lastMergeStep_ = -2;
    static bool AnyPopupOpen();
    // A popup is open or a modal panel shown: the pointer is theirs, not the dropper's.
    static bool PointerHeld();
    // The world x under a screen point; none without a camera.
    static std::optional<float> WorldX(engine::Vec2 screenPoint);
};

}  // namespace game
