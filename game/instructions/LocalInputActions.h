#pragma once
// The game's named input actions, and the input controller's handlers behind them. The actions
// live with this component and report only while it is enabled; which keys, buttons and sticks
// trigger them is the scene's input configuration (content/InputWiring.cpp).
#include <array>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/input/InputAction.h"

namespace game {

class InputController;

class LocalInputActions : public engine::Component {
public:
    // Scene data: whose handlers the actions call.
    engine::Ref<InputController> Target;

    engine::InputAction Pause{"Pause", engine::InputActionType::Button};
    // A 2D value whose x drives the dropper.
    engine::InputAction Move{"Move", engine::InputActionType::Value};
    engine::InputAction Drop{"Drop", engine::InputActionType::Button};
    engine::InputAction Ability{"Ability", engine::InputActionType::Button};
    // Controls that are two buttons rather than an axis (a game controller's d-pad): held, they
    // drive the move handler as -1 and +1; both or neither held, as 0.
    engine::InputAction MoveLeft{"MoveLeft", engine::InputActionType::Button};
    engine::InputAction MoveRight{"MoveRight", engine::InputActionType::Button};

    LocalInputActions();

    void OnEnable() override;
    void OnDisable() override;

private:
    void OnPadMove(const engine::InputAction::CallbackContext& context);
    std::array<engine::InputAction*, 6> Actions();
};

}  // namespace game
