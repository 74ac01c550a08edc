/*
 * Turns presses, drags, wheel notches and directional moves into one stored value, and shows it by
 * setting the handle's anchors. Each change of the value goes through Set, which clamps, snaps and
 * redraws before it notifies. A press has to come before its drags, because it records in grab_
 * the point of the handle that ValueAt keeps under the pointer.
 */
#include "engine/ui/Scrollbar.h"

#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/RectTransformUtility.h"

namespace engine {

void Scrollbar::SetValue(float v) { Set(v, true); }
void Scrollbar::SetValueWithoutNotify(float v) { Set(v, false); }

void Scrollbar::SetSize(float s) {
    size_ = std::isnan(s) ? 0 : Clamp01(s);
    UpdateVisuals();
}

void Scrollbar::Set(float v, bool notify) {
    if (std::isnan(v)) v = 0;
    v = Clamp01(v);
    // With 5 steps the value snaps to quarters: 0.6 * 4 = 2.4 rounds to 2, giving 0.5.
    if (numberOfSteps > 1)
        v = std::round(v * static_cast<float>(numberOfSteps - 1)) / static_cast<float>(numberOfSteps - 1);
    // Compared after snapping, so a drag that stays within one step raises no event.
    bool changed = v != value_;
    value_ = v;
    UpdateVisuals();
    if (changed && notify) onValueChanged.Invoke(value_);
}

void Scrollbar::UpdateVisuals() {
    RectTransform* h = handleRect.Get();
    if (!h) return;
    float v = Reversed() ? 1 - value_ : value_;
    // The handle's start covers only the track that the handle leaves free: size 0.2 and value 0.5
    // place it from 0.4 to 0.6.
    float start = v * (1 - size_);
    h->anchoredPosition = {0, 0};
    h->sizeDelta = {0, 0};
    if (Horizontal()) {
        h->anchorMin = {start, 0};
        h->anchorMax = {start + size_, 1};
    } else {
        h->anchorMin = {0, start};
        h->anchorMax = {1, start + size_};
    }
}

float Scrollbar::ValueAt(Vec2 screenPoint) const {
    RectTransform* h = handleRect.Get();
    RectTransform* track = h ? h->parentRect() : gameObject().GetComponent<RectTransform>();
    if (!track) return value_;
    Vec2 local;
    if (!RectTransformUtility::ScreenPointToLocalPointInRectangle(*track, screenPoint, local)) return value_;
    Rect r = track->rect();
    float along =
        Horizontal() ? (r.width > 0 ? (local.x - r.x) / r.width : 0) : (r.height > 0 ? (local.y - r.y) / r.height : 0);
    float free = 1 - size_;
    if (free <= 0) return value_;
    // Inverse of UpdateVisuals: at 0.5 along the track, with grab_ 0.5 and size 0.2, (0.5 - 0.1) /
    // 0.8 = 0.5. Beyond the track's ends this leaves 0..1, and Set clamps it.
    float v = (along - grab_ * size_) / free;
    return Reversed() ? 1 - v : v;
}

void Scrollbar::Scroll(float notches, float viewFraction) {
    float free = 1 - size_;
    if (!IsNavigable() || free <= 0 || notches == 0) return;
    // Converts a share of the view into a share of the free track: 0.15 * 0.2 / 0.8 = 0.0375 per
    // notch.
    float step = viewFraction * size_ / free;
    // Up and right run towards 1 on a bar that grows that way, towards 0 on a reversed one.
    SetValue(value_ + (Reversed() ? -1.0f : 1.0f) * notches * step);
}

void Scrollbar::OnPointerDown(Vec2 screenPoint) {
    Selectable::OnPointerDown(screenPoint);
    if (!IsNavigable()) return;
    // Stays in force for a press outside the handle, which centres the handle on the pointer.
    grab_ = 0.5f;
    // Taken by the handle: it keeps the point where it was grabbed under the pointer.
    if (RectTransform* h = handleRect.Get()) {
        Vec2 local;
        if (RectTransformUtility::ScreenPointToLocalPointInRectangle(*h, screenPoint, local) &&
            h->rect().Contains(local)) {
            Rect r = h->rect();
            float g = Horizontal() ? (r.width > 0 ? (local.x - r.x) / r.width : 0.5f)
                                   : (r.height > 0 ? (local.y - r.y) / r.height : 0.5f);
            grab_ = g;
        }
    }
    SetValue(ValueAt(screenPoint));
}

void Scrollbar::OnDrag(Vec2 screenPoint) {
    if (IsNavigable()) SetValue(ValueAt(screenPoint));
}

void Scrollbar::OnMove(MoveDirection d) {
    bool along = Horizontal() ? (d == MoveDirection::Left || d == MoveDirection::Right)
                              : (d == MoveDirection::Up || d == MoveDirection::Down);
    if (!along || !IsNavigable()) {
        Selectable::OnMove(d);
        return;
    }
    float step = numberOfSteps > 1 ? 1.0f / static_cast<float>(numberOfSteps - 1) : 0.1f;
    bool increase = d == MoveDirection::Right || d == MoveDirection::Up;
    if (Reversed()) increase = !increase;
    SetValue(value_ + (increase ? step : -step));
}

}  // namespace engine
