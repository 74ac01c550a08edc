#include "game/instructions/LocalInputActions.h"

#include "game/instructions/InputController.h"

namespace game {
namespace {
using Context = engine::InputAction::CallbackContext;
using Handler = void (InputController::*)(const Context&);
constexpr int tag = 0;  // identifies this component's handlers on the actions' events
}  // namespace

LocalInputActions::LocalInputActions() {
    // Silent until the component is enabled, so that nothing is measured without a listener.
    for (engine::InputAction* a : Actions()) a->Disable();
}

std::array<engine::InputAction*, 6> LocalInputActions::Actions() {
    return {&Pause, &Move, &Drop, &Ability, &MoveLeft, &MoveRight};
}

void LocalInputActions::OnEnable() {
    auto bind = [this](engine::InputAction& action, Handler handler) {
        auto forward = [this, handler](const Context& c) {
            if (InputController* target = Target.Get()) (target->*handler)(c);
        };
        action.started.Add(this, &tag, forward);
        action.performed.Add(this, &tag, forward);
        action.canceled.Add(this, &tag, forward);
    };
    bind(Pause, &InputController::PauseInput);
    bind(Move, &InputController::MoveInput);
    bind(Drop, &InputController::DropInput);
    bind(Ability, &InputController::AbilityInput);
    for (engine::InputAction* pad : {&MoveLeft, &MoveRight}) {
        pad->performed.Add(this, &tag, [this](const Context& c) { OnPadMove(c); });
        pad->canceled.Add(this, &tag, [this](const Context& c) { OnPadMove(c); });
    }
    for (engine::InputAction* a : Actions()) a->Enable();
}

void LocalInputActions::OnDisable() {
    // Handlers go first: disabling a held action reports its cancellation, and a scene that is
    // being unloaded must not drive its dropper any more.
    for (engine::InputAction* a : Actions()) {
        a->started.RemoveAll(this);
        a->performed.RemoveAll(this);
        a->canceled.RemoveAll(this);
        a->Disable();
    }
}

void LocalInputActions::OnPadMove(const Context&) {
    InputController* target = Target.Get();
    if (!target) return;
    float x = MoveRight.ReadValue<float>() - MoveLeft.ReadValue<float>();
    Context drive{&Move, x != 0 ? engine::InputActionPhase::Performed : engine::InputActionPhase::Canceled, {x, 0}};
    target->MoveInput(drive);
}

}  // namespace game
