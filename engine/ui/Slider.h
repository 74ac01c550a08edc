#pragma once
// A value between minValue and maxValue chosen by dragging along the control, or by left and
// right moves while it is selected (a tenth of the range per move). The fill rectangle and the
// handle follow the value; onValueChanged reports every change.
#include "engine/core/Event.h"
#include "engine/core/Object.h"
#include "engine/ui/Selectable.h"

namespace engine {

class RectTransform;

class Slider : public Selectable {
public:
    enum class Direction { LeftToRight, RightToLeft, BottomToTop, TopToBottom };

    Direction direction = Direction::LeftToRight;
    float minValue = 0;
    float maxValue = 1;
    bool wholeNumbers = false;
    // The fill grows from the start to the value; the handle sits at the value. Both are laid
    // out in their parent's rectangle (the fill area and the handle area).
    Ref<RectTransform> fillRect;
    Ref<RectTransform> handleRect;
    Event<float> onValueChanged;

    float value() const { return value_; }
    // Clamps (and rounds for wholeNumbers); raises onValueChanged when the value changes.
    void SetValue(float v);
    void SetValueWithoutNotify(float v);
    float normalizedValue() const;
    void SetNormalizedValue(float n);
    // What one move changes.
    float StepSize() const;

    void OnPointerDown(Vec2 screenPoint) override;
    void OnDrag(Vec2 screenPoint) override;
    void OnMove(MoveDirection direction) override;
    void Awake() override { UpdateVisuals(); }

private:
    void Set(float v, bool notify);
    void UpdateVisuals();
    void FollowPointer(Vec2 screenPoint);
    bool Horizontal() const { return direction == Direction::LeftToRight || direction == Direction::RightToLeft; }
    bool Reversed() const { return direction == Direction::RightToLeft || direction == Direction::TopToBottom; }
    float value_ = 0;
};

}  // namespace engine
