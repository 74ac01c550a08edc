/*
 * Looks the focus object up on each call, inactive ones included, so that one switched off can be
 * switched on again.
 */
#include "game/scenes/MenuComponent.h"

#include "engine/core/GameObject.h"

namespace game {

engine::GameObject* MenuComponent::Focus() const {
    auto* f = gameObject().GetComponentInChildren<FocusComponent>(true);
    return f ? &f->gameObject() : nullptr;
}

void MenuComponent::SetFocus(bool focus) {
    if (engine::GameObject* f = Focus()) f->SetActive(focus);
}

}  // namespace game
