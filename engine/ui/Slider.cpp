/*
 * Keeps one number within a range and makes the fill and handle rectangles match it. Presses,
 * drags and moves along the slider's axis all end in Set, which limits and stores the value, lays
 * out the rectangles and only then tells listeners. Layout uses the value's position from 0 to 1,
 * mirrored for the reversed directions.
 */
#include "engine/ui/Slider.h"

#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/RectTransformUtility.h"

namespace engine {

float Slider::normalizedValue() const {
    // An empty range would divide by zero.
    if (maxValue == minValue) return 0;
    return Clamp01((value_ - minValue) / (maxValue - minValue));
}

void Slider::SetNormalizedValue(float n) { SetValue(Lerp(minValue, maxValue, Clamp01(n))); }

void Slider::SetValue(float v) { Set(v, true); }
void Slider::SetValueWithoutNotify(float v) { Set(v, false); }

void Slider::Set(float v, bool notify) {
    // minValue may be the larger bound, while Clamp needs them in order.
    float lo = std::min(minValue, maxValue), hi = std::max(minValue, maxValue);
    // NaN is unequal even to itself, so a stored one would count as a change on every set.
    if (std::isnan(v)) v = lo;
    v = Clamp(v, lo, hi);
    if (wholeNumbers) v = std::round(v);
    bool changed = v != value_;
    value_ = v;
    // Runs even when the value is unchanged, so changed bounds or a changed direction show after
    // the next set. It precedes the event so that listeners find the rectangles up to date.
    UpdateVisuals();
    if (changed && notify) onValueChanged.Invoke(value_);
}

float Slider::StepSize() const { return wholeNumbers ? 1.0f : (maxValue - minValue) * 0.1f; }

void Slider::UpdateVisuals() {
    float n = normalizedValue();
    if (RectTransform* fill = fillRect.Get()) {
        fill->anchoredPosition = {0, 0};
        fill->sizeDelta = {0, 0};
        if (Horizontal()) {
            // Anchors are fractions of the parent: at n = 0.3 the fill spans 0 to 0.3, or 0.7 to 1
            // when reversed.
            fill->anchorMin = {Reversed() ? 1 - n : 0, 0};
            fill->anchorMax = {Reversed() ? 1 : n, 1};
        } else {
            fill->anchorMin = {0, Reversed() ? 1 - n : 0};
            fill->anchorMax = {1, Reversed() ? 1 : n};
        }
    }
    if (RectTransform* handle = handleRect.Get()) {
        float at = Reversed() ? 1 - n : n;
        handle->anchoredPosition = {0, 0};
        if (Horizontal()) {
            handle->anchorMin.x = handle->anchorMax.x = at;
        } else {
            handle->anchorMin.y = handle->anchorMax.y = at;
        }
    }
}

void Slider::FollowPointer(Vec2 screenPoint) {
    // The handle travels across its parent's rectangle; without a handle, the fill's or our own.
    RectTransform* track = nullptr;
    if (RectTransform* h = handleRect.Get()) track = h->parentRect();
    if (!track)
        if (RectTransform* f = fillRect.Get()) track = f->parentRect();
    if (!track) track = gameObject().GetComponent<RectTransform>();
    if (!track) return;
    Vec2 local;
    if (!RectTransformUtility::ScreenPointToLocalPointInRectangle(*track, screenPoint, local)) return;
    // The rectangle's origin need not be 0, so its edge is subtracted first: with x = -100, width
    // 200 and a local x of 50, n is 150 / 200 = 0.75, or 0.25 reversed. A track without extent
    // gives 0 before mirroring.
    Rect r = track->rect();
    float n =
        Horizontal() ? (r.width > 0 ? (local.x - r.x) / r.width : 0) : (r.height > 0 ? (local.y - r.y) / r.height : 0);
    if (Reversed()) n = 1 - n;
    SetNormalizedValue(n);
}

void Slider::OnPointerDown(Vec2 screenPoint) {
    Selectable::OnPointerDown(screenPoint);
    if (IsNavigable()) FollowPointer(screenPoint);
}

void Slider::OnDrag(Vec2 screenPoint) {
    if (IsNavigable()) FollowPointer(screenPoint);
}

void Slider::OnMove(MoveDirection d) {
    bool along = Horizontal() ? (d == MoveDirection::Left || d == MoveDirection::Right)
                              : (d == MoveDirection::Up || d == MoveDirection::Down);
    // Moves across the axis go on to a neighbour, as do all moves while the slider cannot be used.
    if (!along || !IsNavigable()) {
        Selectable::OnMove(d);
        return;
    }
    bool increase = d == MoveDirection::Right || d == MoveDirection::Up;
    if (Reversed()) increase = !increase;
    SetValue(value_ + (increase ? StepSize() : -StepSize()));
}

}  // namespace engine
