#pragma once
// The touch screen: whether it is pressed and where. On a desktop this is the mouse over the
// window (left button = press); touch events feed it as well. The position is in screen pixels,
// origin at the lower left, y up (the camera's screen points). A headless run has no pointer:
// nothing is ever pressed there unless a test sets the state.
#include "engine/core/Math.h"

namespace engine {

class Touchscreen {
public:
    struct ButtonControl {
        float ReadValue() const { return pressed ? 1.0f : 0.0f; }
        bool isPressed() const { return pressed; }
        bool wasPressedThisFrame() const { return pressed && !before; }
        bool wasReleasedThisFrame() const { return !pressed && before; }
        bool pressed = false;
        bool before = false;  // at the previous frame
    };
    struct Vector2Control {
        Vec2 ReadValue() const { return value; }
        // Whether the pointer moved since the previous frame.
        bool changedThisFrame() const { return value != before; }
        Vec2 value;
        Vec2 before;  // at the previous frame
    };

    ButtonControl press;
    Vector2Control position;

    // Always present; a desktop has its mouse.
    static Touchscreen* current();

    // Called by the input system at the start of each frame, before new events arrive.
    void BeginFrame() {
        press.before = press.pressed;
        position.before = position.value;
    }
    // Sets the state directly (the input system's events, and tests).
    void Set(bool pressed, Vec2 screenPosition) {
        press.pressed = pressed;
        position.value = screenPosition;
    }
    void Reset() { *this = Touchscreen{}; }
};

}  // namespace engine
