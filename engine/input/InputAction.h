#pragma once
// Named input actions. An action is bound to keys (alone or as 1D/2D composites such as the
// arrow keys or A/D), mouse buttons, game-controller buttons and sticks. Each frame the input
// system measures every binding, takes the most strongly actuated one as the action's value and
// reports phases through the action's events:
//   Button  pressed: Started then Performed; released: Canceled (value 0)
//   Value   leaving zero: Started then Performed; every later change: Performed;
//           back to zero: Canceled (value 0)
// Handlers run on the main thread during the input step at the start of the frame.
#include <memory>
#include <string>
#include <vector>

#include <SDL.h>

#include "engine/core/Event.h"
#include "engine/core/Math.h"

namespace engine {

class InputDevices;
class InputAction;

enum class InputActionType { Button, Value };
enum class InputActionPhase { Disabled, Waiting, Started, Performed, Canceled };

struct InputBinding {
    enum class Kind { Key, Composite, MouseButton, GamepadButton, GamepadStick, GamepadTrigger };
    enum class Stick { Left, Right };
    Kind kind = Kind::Key;
    // Key: keys[0]. Composite: the keys for -x, +x, -y, +y (SDL_SCANCODE_UNKNOWN for none).
    SDL_Scancode keys[4] = {SDL_SCANCODE_UNKNOWN, SDL_SCANCODE_UNKNOWN, SDL_SCANCODE_UNKNOWN, SDL_SCANCODE_UNKNOWN};
    int mouseButton = SDL_BUTTON_LEFT;
    SDL_GameControllerButton gamepadButton = SDL_CONTROLLER_BUTTON_INVALID;
    Stick stick = Stick::Left;
    bool rightTrigger = true;  // GamepadTrigger: right or left trigger

    // The binding's value for the devices' current state (y up for sticks and composites).
    Vec2 Read(const InputDevices& devices) const;
};

class InputAction {
public:
    struct CallbackContext {
        const InputAction* action = nullptr;
        InputActionPhase phase = InputActionPhase::Waiting;
        Vec2 value;

        bool started() const { return phase == InputActionPhase::Started; }
        bool performed() const { return phase == InputActionPhase::Performed; }
        bool canceled() const { return phase == InputActionPhase::Canceled; }
        // Vec2: the 2D value. float: its x (a button's actuation or a 1D axis).
        template <class T>
        T ReadValue() const;
    };

    explicit InputAction(std::string name, InputActionType type = InputActionType::Button);
    ~InputAction();
    InputAction(const InputAction&) = delete;
    InputAction& operator=(const InputAction&) = delete;

    const std::string& name() const { return name_; }
    InputActionType type() const { return type_; }
    InputActionPhase phase() const { return phase_; }
    template <class T>
    T ReadValue() const;

    // Bindings; each returns the action so that calls chain.
    InputAction& AddKey(SDL_Scancode key);
    // Left/right keys as a 1D axis on x (or, with up/down, a 2D composite).
    InputAction& AddComposite(SDL_Scancode negativeX, SDL_Scancode positiveX,
                              SDL_Scancode negativeY = SDL_SCANCODE_UNKNOWN,
                              SDL_Scancode positiveY = SDL_SCANCODE_UNKNOWN);
    InputAction& AddMouseButton(int sdlButton);
    InputAction& AddGamepadButton(SDL_GameControllerButton button);
    InputAction& AddGamepadStick(InputBinding::Stick stick);
    InputAction& AddGamepadTrigger(bool right);
    InputAction& AddBinding(InputBinding binding);
    const std::vector<InputBinding>& bindings() const { return bindings_; }

    // A disabled action reports nothing; disabling one that is actuated cancels it.
    void Enable();
    void Disable();
    bool enabled() const { return enabled_; }

    Event<const CallbackContext&> started;
    Event<const CallbackContext&> performed;
    Event<const CallbackContext&> canceled;

    // Measures the bindings and raises the phases that follow (the input system calls this).
    void Update(const InputDevices& devices);
    // Feeds a value as if the bindings had produced it (tests, and hosts without SDL input).
    void Inject(Vec2 value);

    // Every existing action, in creation order.
    static const std::vector<InputAction*>& All();
    static InputAction* Find(const std::string& name);

    // Actuation at or below this counts as released.
    static constexpr float PressThreshold = 0.5f;

private:
    void Apply(Vec2 value);
    void Raise(InputActionPhase phase);

    std::string name_;
    InputActionType type_;
    std::vector<InputBinding> bindings_;
    bool enabled_ = true;
    InputActionPhase phase_ = InputActionPhase::Waiting;
    Vec2 value_;
    // Cleared by the destructor: a handler may destroy the action that is calling it.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

template <>
inline Vec2 InputAction::CallbackContext::ReadValue<Vec2>() const {
    return value;
}
template <>
inline float InputAction::CallbackContext::ReadValue<float>() const {
    return value.x;
}
template <>
inline Vec2 InputAction::ReadValue<Vec2>() const {
    return value_;
}
template <>
inline float InputAction::ReadValue<float>() const {
    return value_.x;
}

}  // namespace engine
