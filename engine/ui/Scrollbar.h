#pragma once
// A scroll position from 0 to 1 with a handle whose length shows how much of the content is in
// view (size, 0 to 1). Dragging moves the handle with the pointer; moves along the bar while it
// is selected step by a tenth (or by one of numberOfSteps).
#include "engine/core/Event.h"
#include "engine/core/Object.h"
#include "engine/ui/Selectable.h"

namespace engine {

class RectTransform;

class Scrollbar : public Selectable {
public:
    enum class Direction { LeftToRight, RightToLeft, BottomToTop, TopToBottom };

    Direction direction = Direction::BottomToTop;
    // Laid out in its parent's rectangle, the sliding area.
    Ref<RectTransform> handleRect;
    int numberOfSteps = 0;  // 0: continuous
    Event<float> onValueChanged;

    float value() const { return value_; }
    void SetValue(float v);
    void SetValueWithoutNotify(float v);
    float size() const { return size_; }
    void SetSize(float s);

    // The mouse wheel: moves the view by a fraction of its own length per notch (positive
    // towards the top, or the right). The handle's size tells how long the view is.
    void Scroll(float notches, float viewFraction);

    void OnPointerDown(Vec2 screenPoint) override;
    void OnDrag(Vec2 screenPoint) override;
    void OnMove(MoveDirection direction) override;
    void Awake() override { UpdateVisuals(); }

private:
    void Set(float v, bool notify);
    void UpdateVisuals();
    // The scroll value that puts the handle's grab point under the pointer.
    float ValueAt(Vec2 screenPoint) const;
    bool Horizontal() const { return direction == Direction::LeftToRight || direction == Direction::RightToLeft; }
    bool Reversed() const { return direction == Direction::RightToLeft || direction == Direction::TopToBottom; }
    float value_ = 0;
    float size_ = 0.2f;
    float grab_ = 0.5f;  // where along the handle (in the track's direction) it was taken, 0..1
};

}  // namespace engine
