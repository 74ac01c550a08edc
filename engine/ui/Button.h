#pragma once
// A control that does something when pressed: a pointer click (press and release over it) or
// submit while it is selected raises onClick.
#include "engine/core/Event.h"
#include "engine/ui/Selectable.h"

namespace engine {

class Button : public Selectable {
public:
    Event<> onClick;

    // Raises onClick when the button can be pressed now.
    void Press();

    void OnPointerClick() override { Press(); }
    void OnSubmit() override { Press(); }
};

}  // namespace engine
