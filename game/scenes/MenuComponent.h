#pragma once
// Marks a menu entry's focus: the entry (or a child of it) carries a MenuComponent, and the
// object that shows the focus carries a FocusComponent. The focus object is active exactly
// while the entry has the menu's focus.
#include "engine/core/Component.h"

namespace engine {
class GameObject;
}

namespace game {

class FocusComponent : public engine::Component {};

class MenuComponent : public engine::Component {
public:
    // The object of the first FocusComponent on this object or below it, inactive ones included.
    engine::GameObject* Focus() const;
    void SetFocus(bool focus);
};

}  // namespace game
