#pragma once
// Marks a panel that, while it is shown, holds the player's pointer as a popup window does: the
// reward chest, the advertising dialogs, the privacy pages, the simulated advertisement. Nothing
// beneath it follows, drags or drops by pointer until it is hidden again. The keys and the pad
// keep to the popups' rules.
#include "engine/core/Component.h"

namespace game {

class ModalPanel : public engine::Component {
public:
    ModalPanel();
    ~ModalPanel() override;
    ModalPanel(const ModalPanel&) = delete;
    ModalPanel& operator=(const ModalPanel&) = delete;

    // Whether any marked panel is shown now (its object active in the hierarchy).
    static bool AnyShown();
};

}  // namespace game
