/*
 * Turns device state into action values and phase events. Update reads the bindings, keeps the
 * longest vector and passes it to Apply, which weighs it against the current phase and calls Raise
 * to store the new phase and invoke the matching event. Inject joins the same path at Apply with a
 * ready value. Actions enter a shared registry when constructed and leave it when destroyed, and
 * that registry is what Find and All read.
 */
#include "engine/input/InputAction.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Immortal.h"
#include "engine/input/InputSystem.h"

namespace engine {
namespace {
std::vector<InputAction*>& Registry() {
    static Immortal<std::vector<InputAction*>> all;  // see Immortal.h
    return all.get();
}

float Pressed(bool down) { return down ? 1.0f : 0.0f; }

// Radial dead zone: small wobbles read as rest, the rim reads as full.
Vec2 DeadZone(Vec2 v) {
    float m = v.Magnitude();
    if (m <= InputSystem::StickDeadZoneMin) return {};
    // Rescaling makes the value grow from 0 at the inner limit instead of jumping there: a stick
    // halfway between the two limits gets length 0.5, its direction unchanged.
    float scaled =
        Clamp01((m - InputSystem::StickDeadZoneMin) / (InputSystem::StickDeadZoneMax - InputSystem::StickDeadZoneMin));
    return v * (scaled / m);
}
}  // namespace

Vec2 InputBinding::Read(const InputDevices& devices) const {
    // An unset key reads as 0, so a composite with only x keys stays at y = 0.
    auto key = [&](SDL_Scancode k) { return k != SDL_SCANCODE_UNKNOWN && devices.KeyDown(k) ? 1.0f : 0.0f; };
    switch (kind) {
        case Kind::Key:
            return {key(keys[0]), 0};
        case Kind::Composite: {
            // Opposite keys held together cancel to 0. Right and up give (1, 1), of length 1.41,
            // which is scaled to about (0.71, 0.71).
            Vec2 v{key(keys[1]) - key(keys[0]), key(keys[3]) - key(keys[2])};
            // Diagonals are as strong as straight moves.
            float m = v.Magnitude();
            return m > 1 ? v / m : v;
        }
        case Kind::MouseButton:
            return {Pressed(devices.MouseDown(mouseButton)), 0};
        case Kind::GamepadButton:
            return {Pressed(devices.GamepadDown(gamepadButton)), 0};
        case Kind::GamepadStick: {
            bool left = stick == Stick::Left;
            float x = devices.GamepadAxis(left ? SDL_CONTROLLER_AXIS_LEFTX : SDL_CONTROLLER_AXIS_RIGHTX);
            float y = devices.GamepadAxis(left ? SDL_CONTROLLER_AXIS_LEFTY : SDL_CONTROLLER_AXIS_RIGHTY);
            return DeadZone({x, -y});  // SDL's sticks point down for positive y
        }
        case Kind::GamepadTrigger:
            return {
                devices.GamepadAxis(rightTrigger ? SDL_CONTROLLER_AXIS_TRIGGERRIGHT : SDL_CONTROLLER_AXIS_TRIGGERLEFT),
                0};
    }
    return {};
}

InputAction::InputAction(std::string name, InputActionType type) : name_(std::move(name)), type_(type) {
    Registry().push_back(this);
}

InputAction::~InputAction() {
    *alive_ = false;
    auto& all = Registry();
    all.erase(std::remove(all.begin(), all.end(), this), all.end());
}

const std::vector<InputAction*>& InputAction::All() { return Registry(); }

InputAction* InputAction::Find(const std::string& name) {
    // Names need not be unique; the earliest created action with the name wins.
    for (InputAction* a : Registry())
        if (a->name_ == name) return a;
    return nullptr;
}

InputAction& InputAction::AddBinding(InputBinding binding) {
    bindings_.push_back(binding);
    return *this;
}

InputAction& InputAction::AddKey(SDL_Scancode key) {
    InputBinding b;
    b.kind = InputBinding::Kind::Key;
    b.keys[0] = key;
    return AddBinding(b);
}

InputAction& InputAction::AddComposite(SDL_Scancode negativeX, SDL_Scancode positiveX, SDL_Scancode negativeY,
                                       SDL_Scancode positiveY) {
    InputBinding b;
    b.kind = InputBinding::Kind::Composite;
    b.keys[0] = negativeX;
    b.keys[1] = positiveX;
    b.keys[2] = negativeY;
    b.keys[3] = positiveY;
    return AddBinding(b);
}

InputAction& InputAction::AddMouseButton(int sdlButton) {
    InputBinding b;
    b.kind = InputBinding::Kind::MouseButton;
    b.mouseButton = sdlButton;
    return AddBinding(b);
}

InputAction& InputAction::AddGamepadButton(SDL_GameControllerButton button) {
    InputBinding b;
    b.kind = InputBinding::Kind::GamepadButton;
    b.gamepadButton = button;
    return AddBinding(b);
}

InputAction& InputAction::AddGamepadStick(InputBinding::Stick stick) {
    InputBinding b;
    b.kind = InputBinding::Kind::GamepadStick;
    b.stick = stick;
    return AddBinding(b);
}

InputAction& InputAction::AddGamepadTrigger(bool right) {
    InputBinding b;
    b.kind = InputBinding::Kind::GamepadTrigger;
    b.rightTrigger = right;
    return AddBinding(b);
}

void InputAction::Enable() {
    if (enabled_) return;
    enabled_ = true;
    phase_ = InputActionPhase::Waiting;
}

void InputAction::Disable() {
    if (!enabled_) return;
    // The cancel goes out before the action is switched off, so its handlers see value 0 on an
    // action that still counts as enabled.
    if (phase_ == InputActionPhase::Started || phase_ == InputActionPhase::Performed) {
        value_ = {};
        Raise(InputActionPhase::Canceled);
    }
    enabled_ = false;
    phase_ = InputActionPhase::Disabled;
}

void InputAction::Update(const InputDevices& devices) {
    if (!enabled_) return;
    // With several bindings the most strongly actuated one speaks for the action.
    Vec2 best;
    for (const InputBinding& b : bindings_) {
        Vec2 v = b.Read(devices);
        // The strict comparison lets the binding added first win a tie. A key at 1 beats a stick
        // at 0.4, and the values are not summed.
        if (v.SqrMagnitude() > best.SqrMagnitude()) best = v;
    }
    Apply(best);
}

void InputAction::Inject(Vec2 value) {
    if (enabled_) Apply(value);
}

void InputAction::Apply(Vec2 value) {
    bool active = phase_ == InputActionPhase::Started || phase_ == InputActionPhase::Performed;
    // A button at exactly 0.5 is still released and at 0.51 is pressed, while a value action
    // reacts to any length above about 0.000001.
    bool actuated =
        type_ == InputActionType::Button ? value.Magnitude() > PressThreshold : value.SqrMagnitude() > 1e-12f;
    // This copy of the flag outlives the action, so it can still be read after a handler has
    // destroyed the action; the member could not.
    std::shared_ptr<bool> alive = alive_;
    if (actuated && !active) {
        value_ = value;
        Raise(InputActionPhase::Started);
        if (*alive) Raise(InputActionPhase::Performed);
    } else if (actuated && type_ == InputActionType::Value && !(value == value_)) {
        value_ = value;
        Raise(InputActionPhase::Performed);
    } else if (!actuated && active) {
        // Cleared before the event, so handlers of the cancel read 0 and not the last held value.
        value_ = {};
        Raise(InputActionPhase::Canceled);
        if (*alive) phase_ = InputActionPhase::Waiting;
    } else if (actuated) {
        value_ = value;
    }
}

void InputAction::Raise(InputActionPhase phase) {
    phase_ = phase;
    // The context holds its own copy of the value but lives only for this call, so a handler has
    // to copy what it wants to keep.
    CallbackContext context{this, phase, value_};
    switch (phase) {
        case InputActionPhase::Started:
            started.Invoke(context);
            break;
        case InputActionPhase::Performed:
            performed.Invoke(context);
            break;
        case InputActionPhase::Canceled:
            canceled.Invoke(context);
            break;
        default:
            break;
    }
}

}  // namespace engine
