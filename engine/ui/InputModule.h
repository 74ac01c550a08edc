#pragma once
// Feeds the event system beside it from the player's devices, once per frame:
//   the arrow keys, the pad's d-pad and left stick move the selection, repeating while held
//   Return, keypad Enter and the pad's south button (A) submit
//   Esc, Back and the pad's east button (B) cancel: the panel in front closes
//   the mouse wheel scrolls the view under the pointer
//   the touch screen (the mouse on a desktop) presses, drags and releases
// Its named actions ("UI/Navigate", "UI/Submit", "UI/Cancel") are measured by the input system.
#include <memory>

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {

class InputAction;

class InputModule : public Component {
public:
    // A held move repeats after this delay, then at this rate (real time).
    float repeatDelay = 0.4f;
    float repeatRate = 0.1f;
    // A stick counts as pushed beyond this.
    float moveDeadZone = 0.5f;

    InputModule();
    ~InputModule() override;

    InputAction& navigateAction() { return *navigate_; }
    InputAction& submitAction() { return *submit_; }
    InputAction& cancelAction() { return *cancel_; }

    void Update() override;
    void OnDisable() override;

private:
    void ProcessMove();
    void ProcessPointer();

    std::unique_ptr<InputAction> navigate_;
    std::unique_ptr<InputAction> submit_;
    std::unique_ptr<InputAction> cancel_;
    bool submitHeld_ = false;
    bool cancelHeld_ = false;
    int heldDirection_ = -1;  // the MoveDirection being held, or -1
    double nextRepeat_ = 0;
    bool pointerDown_ = false;
    Vec2 lastPointer_{-1, -1};
};

}  // namespace engine
