/*
 * Polls the devices each frame and turns changes in their state into calls on the EventSystem of
 * the same object. Submit and cancel act on the frame they go down, a held direction repeats on a
 * timer, and the pointer gives a press, a release or a move when its position changes. The held
 * flags and the last pointer position carry over between frames to make those changes visible.
 */
#include "engine/ui/InputModule.h"

#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/input/InputAction.h"
#include "engine/input/InputSystem.h"
#include "engine/input/Touchscreen.h"
#include "engine/ui/EventSystem.h"

namespace engine {

InputModule::InputModule()
    : navigate_(std::make_unique<InputAction>("UI/Navigate", InputActionType::Value)),
      submit_(std::make_unique<InputAction>("UI/Submit", InputActionType::Button)),
      cancel_(std::make_unique<InputAction>("UI/Cancel", InputActionType::Button)) {
    navigate_->AddComposite(SDL_SCANCODE_LEFT, SDL_SCANCODE_RIGHT, SDL_SCANCODE_DOWN, SDL_SCANCODE_UP);
    navigate_->AddGamepadStick(InputBinding::Stick::Left);
    submit_->AddKey(SDL_SCANCODE_RETURN).AddKey(SDL_SCANCODE_KP_ENTER).AddGamepadButton(SDL_CONTROLLER_BUTTON_A);
    // Esc, a phone's Back key and the pad's B close the panel in front.
    cancel_->AddKey(SDL_SCANCODE_ESCAPE).AddKey(SDL_SCANCODE_AC_BACK).AddGamepadButton(SDL_CONTROLLER_BUTTON_B);
}

InputModule::~InputModule() = default;

// Ends an open press at the last point seen, so the event system is not left with a pressed
// control. It is an ordinary PointerUp, so it can still raise a click there.
void InputModule::OnDisable() {
    heldDirection_ = -1;
    submitHeld_ = false;
    cancelHeld_ = false;
    if (pointerDown_) {
        if (EventSystem* es = gameObject().GetComponent<EventSystem>()) es->PointerUp(lastPointer_);
        pointerDown_ = false;
    }
}

void InputModule::Update() {
    ProcessMove();
    ProcessPointer();
}

void InputModule::ProcessMove() {
    EventSystem* es = gameObject().GetComponent<EventSystem>();
    if (!es) return;
    Vec2 v = navigate_->ReadValue<Vec2>();
    // The d-pad is four buttons, not a direction: read it from the devices.
    if (InputSystem* input = InputSystem::current()) {
        const InputDevices& d = input->devices();
        Vec2 pad{(d.GamepadDown(SDL_CONTROLLER_BUTTON_DPAD_RIGHT) ? 1.0f : 0.0f) -
                     (d.GamepadDown(SDL_CONTROLLER_BUTTON_DPAD_LEFT) ? 1.0f : 0.0f),
                 (d.GamepadDown(SDL_CONTROLLER_BUTTON_DPAD_UP) ? 1.0f : 0.0f) -
                     (d.GamepadDown(SDL_CONTROLLER_BUTTON_DPAD_DOWN) ? 1.0f : 0.0f)};
        // The longer vector wins: d-pad right (1, 0) beats a stick at (0.6, 0). Opposite d-pad
        // buttons cancel to 0 and leave the stick in charge.
        if (pad.SqrMagnitude() > v.SqrMagnitude()) v = pad;
    }
    int direction = -1;
    if (std::max(std::abs(v.x), std::abs(v.y)) > moveDeadZone) {
        // A tie goes to the horizontal axis, so a d-pad diagonal up and right (1, 1) moves Right.
        if (std::abs(v.x) >= std::abs(v.y))
            direction = static_cast<int>(v.x < 0 ? MoveDirection::Left : MoveDirection::Right);
        else
            direction = static_cast<int>(v.y < 0 ? MoveDirection::Down : MoveDirection::Up);
    }
    double now = Time::unscaledTime();
    if (direction < 0) {
        heldDirection_ = -1;
    } else if (direction != heldDirection_) {
        // A new direction moves at once and restarts the delay. With 0.4 and 0.1, a hold from time
        // 0 moves at about 0, 0.4, 0.5 and 0.6.
        heldDirection_ = direction;
        nextRepeat_ = now + repeatDelay;
        es->Navigate(static_cast<MoveDirection>(direction));
    } else if (now + 1e-6 >= nextRepeat_) {
        // Counted from now, not from the missed due time, so a long frame gives one move and no
        // burst.
        nextRepeat_ = now + repeatRate;
        es->Navigate(static_cast<MoveDirection>(direction));
    }

    bool submit = submit_->ReadValue<float>() > InputAction::PressThreshold;
    if (submit && !submitHeld_) es->Submit();
    submitHeld_ = submit;

    // Read here, in the components' update, after the frame's actions have run: a key that
    // opens a window in its action (Esc opens the pause window) does not also close it.
    bool cancel = cancel_->ReadValue<float>() > InputAction::PressThreshold;
    if (cancel && !cancelHeld_) es->Cancel();
    cancelHeld_ = cancel;
}

void InputModule::ProcessPointer() {
    EventSystem* es = gameObject().GetComponent<EventSystem>();
    Touchscreen* touch = Touchscreen::current();
    if (!es || !touch) return;
    Vec2 at = touch->position.ReadValue();
    if (InputSystem* input = InputSystem::current()) es->Scroll(at, input->devices().Wheel());
    bool down = touch->press.isPressed();
    if (down && !pointerDown_) {
        pointerDown_ = true;
        lastPointer_ = at;
        es->PointerDown(at);
        // PointerDown has already moved the pointer to this point, so no separate move is sent.
        return;
    }
    if (!down && pointerDown_) {
        pointerDown_ = false;
        lastPointer_ = at;
        es->PointerUp(at);
        return;
    }
    if (at != lastPointer_) {
        lastPointer_ = at;
        es->PointerMove(at);
    }
}

}  // namespace engine
