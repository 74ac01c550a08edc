#pragma once
// The focus marker of a panel that is not a menu (the privacy information, the advertising
// dialogs): while the panel is shown, the entry that holds the event system's selection shows
// its focus object (MenuComponent) and the panel's other entries do not.
#include "engine/core/Component.h"

namespace game {

class PanelFocus : public engine::Component {
public:
    void Update() override;
    // A hidden panel leaves no marker on, for the next time it opens.
    void OnDisable() override;

private:
    void Mark(const engine::GameObject* selected);
};

}  // namespace game
