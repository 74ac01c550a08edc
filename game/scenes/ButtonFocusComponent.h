#pragma once
// A focus object with an animation: each time it is shown (its entry gains the focus) it tells
// its animator which way round to play through the bool "Reverse".
#include "game/scenes/MenuComponent.h"

namespace game {

class ButtonFocusComponent : public FocusComponent {
public:
    static constexpr const char* ReverseRef = "Reverse";
    bool Reverse = false;

    void OnEnable() override;
};

}  // namespace game
