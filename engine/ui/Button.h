#pragma once
// A control that does something when pressed: a pointer click (press and release over it) or
// submit while it is selected raises onClick. A panel's close button may also answer the cancel
// input (see EventSystem::Cancel).
#include "engine/core/Event.h"
#include "engine/ui/Selectable.h"

namespace engine {

class Button : public Selectable {
public:
    Event<> onClick;
    // Pressed by the cancel input (Esc, Back, the pad's B) when its layer is the one in front:
    // the close or back button of a panel.
    bool cancels = false;

    // Raises onClick when the button can be pressed now.
    void Press();

    void OnPointerClick() override { Press(); }
    void OnSubmit() override { Press(); }
};

}  // namespace engine
