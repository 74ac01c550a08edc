#pragma once
// An on/off switch: a click or submit flips it and raises onValueChanged with the new state.
// Its graphic (the check mark) shows while it is on. Greyed out while not interactable.
#include "engine/core/Event.h"
#include "engine/core/Object.h"
#include "engine/ui/Selectable.h"

namespace engine {

class Graphic;

class Toggle : public Selectable {
public:
    Ref<Graphic> graphic;
    Event<bool> onValueChanged;

    bool isOn() const { return isOn_; }
    // Sets the state; raises onValueChanged when it changes.
    void SetIsOn(bool value);
    // Sets the state without raising anything (to show a value that came from elsewhere).
    void SetIsOnWithoutNotify(bool value);

    void OnPointerClick() override { Flip(); }
    void OnSubmit() override { Flip(); }
    void Awake() override { ShowState(); }
    void Start() override { ShowState(); }

private:
    void Flip();
    void ShowState();
    bool isOn_ = false;
};

}  // namespace engine
