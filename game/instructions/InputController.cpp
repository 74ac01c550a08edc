/*
 * Runs instruction trees and passes play field events on to the frame step. A tree is mapped to
 * ActiveInstruction nodes; StartInstruction lists a node, processes it and, if it finished within
 * the call, completes it, which starts its pending children. A move stays active instead:
 * OnDropperStep turns the dropper's position into progress until the move completes. These paths
 * share ActiveInstructions and the two movement fields without a lock, while the event queue has
 * its own. The event handlers fill that queue and Update drains it.
 */
#include "game/instructions/InputController.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Log.h"
#include "game/playfield/FruitsController.h"
#include "game/playfield/PlayArea.h"
#include "game/playfield/PlayerController.h"
#include "game/scenes/PopupController.h"
#include "game/scenes/SceneController.h"
#include "game/settings/SettingsController.h"

namespace game {

// --- the broadcast queue ---

void EventQueue::Enqueue(std::shared_ptr<const BaseEvent> event) {
    // The event must not be null: TryDequeue returns null for an empty queue, so a null entry
    // would end the drain in Update early.
    std::lock_guard lock(mutex_);
    events_.push_back(std::move(event));
}

std::shared_ptr<const BaseEvent> EventQueue::TryDequeue() {
    std::lock_guard lock(mutex_);
    if (events_.empty()) return nullptr;
    auto event = std::move(events_.front());
    events_.pop_front();
    return event;
}

size_t EventQueue::Count() const {
    std::lock_guard lock(mutex_);
    // Other threads may add at any time, so the number can be out of date once the lock is
    // released.
    return events_.size();
}

// --- singletons ---

SceneController* InputController::Scenes() { return SceneController::Instance(); }
SettingsController* InputController::Settings() { return SettingsController::Instance(); }
PopupController* InputController::Popups() { return PopupController::Instance(); }

// --- receiving a tree ---

void InputController::InitializeInstruction(const Instruction& instruction) {
    // Must come before the start: cancelling a move sets the dropper's velocity to 0, which would
    // otherwise stop the new tree's first move.
    CancelInstructions();
    StartInstruction(MapInstruction(instruction));
}

InputController::ActiveRef InputController::MapInstruction(const Instruction& instruction) {
    auto active = std::make_shared<ActiveInstruction>(instruction);
    active->Children.reserve(instruction.Children().size());
    // Recurses through the whole tree, so a move with two children gives three nodes. Nothing is
    // listed or started here.
    for (const Instruction& child : instruction.Children()) active->Children.push_back(MapInstruction(child));
    return active;
}

void InputController::StartInstruction(const ActiveRef& instruction) {
    // Runs before the new instruction drives the dropper, because the cancel callback of an older
    // move sets the velocity to 0.
    CancelSameInstructionType(*instruction);
    ActiveInstructions.push_back(instruction);
    // Set before processing, since a move with bad arguments changes it to Cancelled, and that has
    // to stick.
    instruction->State = InstructionState::Active;
    // Progress 1 completes the instruction at once, so a drop with an ability as its child runs
    // both within this call.
    if (ProcessInstruction(*instruction)) UpdateInstructionProgress(instruction, 1);
}

bool InputController::ProcessInstruction(ActiveInstruction& instruction) {
    switch (instruction.Base.OpCode()) {
        case InstructionOpCode::Move:
            return MoveInstruction(instruction);
        case InstructionOpCode::Drop:
            return DropInstruction();
        case InstructionOpCode::Ability:
            return AbilityInstruction();
        case InstructionOpCode::Restart:
            return RestartInstruction();
    }
    // A code no kind has: nothing to do, and it completes at once.
    return true;
}

bool InputController::MoveInstruction(ActiveInstruction& instruction) {
    const auto& arguments = instruction.Base.Arguments();
    std::optional<float> target, speed;
    if (arguments.size() >= 2) {
        target = arguments[0].ToSingle();
        speed = arguments[1].ToSingle();
    }
    // Fewer than two arguments leave both values empty and so end here as well.
    if (!target || !speed) {
        // A client's mistake must not stop the game or the rest of its tree's handling: the
        // move is left cancelled, so its children never start, and nothing else changes.
        JsonValue text = JsonValue::array();
        for (const auto& a : arguments) text.push_back(a.Value());
        engine::Log::Error("Move instruction ignored: its arguments {0} are not a target and a speed",
                           text.dump(-1, ' ', true, JsonValue::error_handler_t::replace));
        instruction.State = InstructionState::Cancelled;
        return false;
    }
    engine::Log::Info("Moving to {0} with speed {1}", *target, *speed);
    PlayerController* player = Player.Get();
    float position = player ? player->Position() : 0.0f;
    movementStart = position;
    movementEnd = *target;
    // Already there, so the move completes at once. This also keeps start and end different for a
    // move that stays active, and UpdateMovementInstructions divides by their distance.
    if (position == *target) return true;
    // The sign gives the direction: from 2 to -1 at speed 1 the velocity is -1.
    if (player) player->SetVelocity(*target < position ? -*speed : *speed);
    engine::Ref<PlayerController> dropper = Player;
    // The dropper is looked up when the callback runs, so a cancel after it is gone does nothing.
    instruction.CancelFunc = [dropper] {
        if (PlayerController* p = dropper.Get()) p->SetVelocity(0);
    };
    return false;
}

bool InputController::DropInstruction() {
    if (PlayerController* player = Player.Get()) player->Drop();
    return true;
}

bool InputController::AbilityInstruction() {
    if (PlayerController* player = Player.Get()) player->Ability();
    return true;
}

bool InputController::RestartInstruction() {
    if (auto* scenes = Scenes()) scenes->LoadScene("Main", {});
    return true;
}

// --- tracking ---

bool InputController::TryGetInstruction(InstructionOpCode opCode, ActiveRef& activeInstruction) const {
    // The state is tested too, because cancelled instructions stay listed until the next Update.
    for (const ActiveRef& a : ActiveInstructions)
        if (a->State == InstructionState::Active && a->Base.OpCode() == opCode) {
            activeInstruction = a;
            return true;
        }
    activeInstruction = nullptr;
    return false;
}

void InputController::CancelSameInstructionType(const ActiveInstruction& instruction) {
    ActiveRef running;
    if (TryGetInstruction(instruction.Base.OpCode(), running)) CancelInstruction(*running);
}

void InputController::CancelInstruction(ActiveInstruction& instruction) {
    instruction.State = InstructionState::Cancelled;
    if (instruction.CancelFunc) instruction.CancelFunc();
}

void InputController::CancelInstructions() {
    // A copy: a cancel callback may reach code that changes the list.
    auto all = ActiveInstructions;
    for (const ActiveRef& a : all) CancelInstruction(*a);
}

void InputController::CompleteInstruction(const ActiveRef& instruction) {
    // A move whose own child of the same kind cancelled it in this very update no longer owns
    // the dropper's drive: stopping the dropper here would strand that child, which would then
    // stay active without ever moving. Its cancellation already stopped the dropper once.
    bool wasCancelled = instruction->State == InstructionState::Cancelled;
    // No longer Active from here on, so a child of the same kind started below does not find and
    // cancel its own parent. The stop that follows also has to precede the children, or it would
    // halt a child move that has just set its velocity.
    instruction->State = InstructionState::Complete;
    if (instruction->Base.OpCode() == InstructionOpCode::Move && !wasCancelled)
        if (PlayerController* player = Player.Get()) player->SetVelocity(0);
    auto it = std::find(ActiveInstructions.begin(), ActiveInstructions.end(), instruction);
    // The instruction may already be off the list, so the result of the search is tested before
    // erasing.
    if (it != ActiveInstructions.end()) ActiveInstructions.erase(it);
    for (const ActiveRef& child : instruction->Children)
        if (child->State == InstructionState::Pending) StartInstruction(child);
}

void InputController::UpdateInstructionProgress(const ActiveRef& instruction, float progress) {
    for (const ActiveRef& child : instruction->Children)
        if (child->State == InstructionState::Pending && child->Base.Delay() <= progress && child->Base.Delay() < 1)
            StartInstruction(child);
    if (progress >= 1) CompleteInstruction(instruction);
}

void InputController::UpdateMovementInstructions(float newPosition) {
    // This copy of the shared pointer keeps the move and its children alive when completion erases
    // it from the list.
    ActiveRef move;
    if (!TryGetInstruction(InstructionOpCode::Move, move)) return;
    float s = movementStart, e = movementEnd, x = newPosition;
    float progress;
    // A fast dropper can step over the target between two physics steps. Going from 0 to 2, x = 1
    // gives 0.5 and x = 2.1 gives 1.
    if ((s < e && x > e) || (s > e && x < e))
        progress = 1;  // passed the target
    else
        progress = std::fabs(s - x) / std::fabs(s - e);
    UpdateInstructionProgress(move, progress);
}

// --- forwarding ---

void InputController::OnDropperStep(float location) {
    UpdateCount += 1;
    const bool due = UpdateCount >= BroadcastUpdateInterval;
    // Built only in the step whose snapshot goes out, and before a move's progress can start
    // its children (a drop changes the hand): the field as the step found it.
    std::optional<UpdateEvent> snapshot;
    // The count runs even when PeriodicUpdates is false; then nothing is built or queued.
    if (due && PeriodicUpdates) snapshot = Snapshot();
    UpdateMovementInstructions(location);
    if (due) {
        UpdateCount = 0;
        if (snapshot) Broadcasts.Enqueue(std::make_shared<UpdateEvent>(std::move(*snapshot)));
    }
}

// --- the state for a client ---

bool InputController::AtDecisionPoint() const {
    PlayerController* player = Player.Get();
    if (!player || player->FruitState != FruitState::Available || !player->Fruit) return false;
    // Looks at the states and not at an empty list, as a cancelled instruction may still be
    // listed.
    return std::none_of(ActiveInstructions.begin(), ActiveInstructions.end(),
                        [](const ActiveRef& a) { return a->State == InstructionState::Active; });
}

bool InputController::IsLost() const {
    PlayerController* player = Player.Get();
    FruitsController* fruits = player ? player->Fruits.Get() : nullptr;
    PlayArea* area = fruits ? fruits->PlayArea.Get() : nullptr;
    // A missing dropper, fruits controller or play area counts as not lost.
    return area && area->IsLost;
}

std::optional<UpdateEvent> InputController::Snapshot() const {
    if (PlayerController* player = Player.Get()) return player->GetUpdateState();
    return std::nullopt;
}

void InputController::OnCombinationEvent(const CombinationEvent& e) {
    // Queues a copy, because the event waits for the next Update and the caller's reference need
    // not last that long. The three handlers below do the same.
    Broadcasts.Enqueue(std::make_shared<CombinationEvent>(e));
}
void InputController::OnPreviewEvent(const PreviewEvent& e) { Broadcasts.Enqueue(std::make_shared<PreviewEvent>(e)); }
void InputController::OnOrbEvent(const AvailableEvent& e) { Broadcasts.Enqueue(std::make_shared<AvailableEvent>(e)); }
void InputController::OnLooseEvent(const LooseEvent& e) { Broadcasts.Enqueue(std::make_shared<LooseEvent>(e)); }

// --- once per frame ---

void InputController::Update() {
    if (auto* settings = Settings(); settings && settings->Settings().MouseControlEnabled().Value()) UpdatePointer();
    // Comes after the pointer step, so that instructions cancelled by it leave the list in the
    // same frame.
    std::erase_if(ActiveInstructions, [](const ActiveRef& a) { return a->State == InstructionState::Cancelled; });
    while (auto event = Broadcasts.TryDequeue()) OnForward.Invoke(*event);
}

}  // namespace game
