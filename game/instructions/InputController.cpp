#include "game/instructions/InputController.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/physics/PhysicsWorld.h"
#include "game/playfield/FruitCollision.h"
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

namespace {

// A restart's seed: none when it has no arguments. One that is not a seed restarts unseeded,
// as every restart did before seeds, and says why in the log.
std::optional<uint64_t> RestartSeed(const Instruction& restart) {
    const auto& arguments = restart.Arguments();
    if (arguments.empty()) return std::nullopt;
    if (auto seed = arguments[0].ToSeed()) return seed;
    engine::Log::Error("Restart seed ignored: {0} is not a whole number from 0 to 18446744073709551615",
                       arguments[0].Value().dump(-1, ' ', true, JsonValue::error_handler_t::replace));
    return std::nullopt;
}

}  // namespace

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
            return RestartInstruction(RestartSeed(instruction.Base));
        case InstructionOpCode::Settle:
            return SettleInstruction(instruction);
        case InstructionOpCode::Frame:
        case InstructionOpCode::Geometry:
            return true;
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

bool InputController::SettleInstruction(ActiveInstruction& instruction) {
    const auto& arguments = instruction.Base.Arguments();
    std::optional<float> speed, steps;
    if (arguments.size() >= 2) {
        speed = arguments[0].ToSingle();
        steps = arguments[1].ToSingle();
    }
    // A float holds every whole number up to 2^24 exactly; more steps than that (over three
    // game days) would not be waited for anyway.
    const bool valid =
        speed && steps && *speed >= 0 && *steps >= 0 && *steps <= 16777216.0f && std::floor(*steps) == *steps;
    if (!valid) {
        JsonValue text = JsonValue::array();
        for (const auto& a : arguments) text.push_back(a.Value());
        engine::Log::Error("Settle instruction ignored: its arguments {0} are not a speed and a number of steps",
                           text.dump(-1, ' ', true, JsonValue::error_handler_t::replace));
        return true;
    }
    settling_ = Settling{};
    settling_.speed = *speed;
    settling_.maxSteps = static_cast<int64_t>(*steps);
    if (PlayerController* player = Player.Get(); player && player->FruitState != FruitState::Available)
        if (FruitCollision* orb = player->Fruit.Get(); orb && orb->Details->State == OrbState::Active) {
            settling_.orb = orb;
            settling_.watchesOrb = true;
        }
    return settling_.maxSteps == 0;
}

bool InputController::RestartInstruction(std::optional<uint64_t> seed) {
    auto* scenes = Scenes();
    if (!scenes || !scenes->LoadScene("Main", {}) || !seed) return true;
    engine::Log::Info("Restarting with seed {0}", *seed);
    // Not at once: the old game runs on until the new scene replaces it, and may still draw
    // (an orb for its preview). The new game must find the generator, and the physics, as a
    // fresh run does.
    const uint64_t value = *seed;
    engine::Engine::Current().scenes().BeforeNextActivation([value] {
        engine::Random::InitState(value);
        if (auto* physics = engine::PhysicsWorld::current(); physics && !physics->Renew())
            engine::Log::Warning(
                "Restart with seed {0}: bodies outlived the play scene, so its physics is not "
                "made anew",
                value);
    });
    // The client asked for that game alone: what the old one raises from now until it ends
    // (an orb for its preview, a merge of two orbs that were touching) is not sent. What it
    // raised before goes out first, in order.
    while (auto event = Broadcasts.TryDequeue()) OnForward.Invoke(*event);
    forwarding_ = false;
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

void InputController::UpdateSettleInstruction() {
    ActiveRef settle;
    if (!TryGetInstruction(InstructionOpCode::Settle, settle)) return;
    settling_.steps += 1;
    if (settling_.steps >= settling_.maxSteps) UpdateInstructionProgress(settle, 1);
}

void InputController::CheckSettleRest() {
    ActiveRef settle;
    if (TryGetInstruction(InstructionOpCode::Settle, settle) && BoardAtRest(settling_.speed))
        UpdateInstructionProgress(settle, 1);
}

bool InputController::BoardAtRest(float speed) const {
    // A merge in this step or the one before: its new orb may meet its twin next.
    if (stepCount_ - lastMergeStep_ <= 1) return false;
    if (settling_.watchesOrb) {
        // Gone (merged, cleared) counts as landed.
        FruitCollision* orb = settling_.orb.Get();
        if (orb && orb->Details->State == OrbState::Active && !orb->Touched) return false;
    }
    PlayerController* player = Player.Get();
    FruitsController* fruits = player ? player->Fruits.Get() : nullptr;
    PlayArea* area = fruits ? fruits->PlayArea.Get() : nullptr;
    if (!area) return true;
    const float limit = speed * speed;
    for (const ActiveFruit& entry : area->ActiveFruits) {
        FruitCollision* orb = entry.Fruit.Get();
        engine::Rigidbody2D* body = orb ? orb->Rigidbody() : nullptr;
        if (!body) continue;
        // Now, and as the step began (what the update event shows): a body that the step
        // turned round (a bounce) is not at rest.
        const engine::Vec2 now = body->velocity(), before = orb->Details->Velocity;
        if (!(now.x * now.x + now.y * now.y < limit) || !(before.x * before.x + before.y * before.y < limit))
            return false;
    }
    return true;
}

// --- forwarding ---

void InputController::OnDropperStep(float location) {
    UpdateCount += 1;
    const bool due = UpdateCount >= BroadcastUpdateInterval;
    // Built only in the step whose snapshot goes out, and before a move's progress can start
    // its children (a drop changes the hand): the field as the step found it.
    std::optional<UpdateEvent> snapshot;
    if (due && PeriodicUpdates) snapshot = Snapshot();
    UpdateMovementInstructions(location);
    stepCount_ += 1;
    UpdateSettleInstruction();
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
    lastMergeStep_ = stepCount_;
    Broadcasts.Enqueue(std::make_shared<CombinationEvent>(e));
}
void InputController::OnPreviewEvent(const PreviewEvent& e) { Broadcasts.Enqueue(std::make_shared<PreviewEvent>(e)); }
void InputController::OnOrbEvent(const AvailableEvent& e) { Broadcasts.Enqueue(std::make_shared<AvailableEvent>(e)); }
void InputController::OnLooseEvent(const LooseEvent& e) { Broadcasts.Enqueue(std::make_shared<LooseEvent>(e)); }

// --- once per frame ---

void InputController::Update() {
    if (auto* settings = Settings(); settings && settings->Settings().MouseControlEnabled().Value()) UpdatePointer();
    std::erase_if(ActiveInstructions, [](const ActiveRef& a) { return a->State == InstructionState::Cancelled; });
    // After the frame's physics steps and their contacts: a merge the last step set off has
    // happened, and the orbs' speeds are those the step left.
    CheckSettleRest();
    while (auto event = Broadcasts.TryDequeue())
        if (forwarding_) OnForward.Invoke(*event);
}

}  // namespace game
