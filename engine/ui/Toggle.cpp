/*
 * Holds an on/off state and switches its graphic to match before listeners hear of a change;
 * clicks and submits count only while the control is navigable.
 */
#include "engine/ui/Toggle.h"

#include "engine/ui/Graphic.h"

namespace engine {

void Toggle::SetIsOn(bool value) {
    if (value == isOn_) return;
    isOn_ = value;
    ShowState();
    onValueChanged.Invoke(isOn_);
}

void Toggle::SetIsOnWithoutNotify(bool value) {
    isOn_ = value;
    ShowState();
}

void Toggle::Flip() {
    if (!IsNavigable()) return;
    SetIsOn(!isOn_);
}

void Toggle::ShowState() {
    if (Graphic* g = graphic.Get()) g->SetEnabled(isOn_);
}

}  // namespace engine
