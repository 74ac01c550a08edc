/*
 * Each frame every entry's marker is set afresh by comparing its object with the selected one, so
 * no previous entry is remembered.
 */
#include "game/scenes/PanelFocus.h"

#include "engine/core/GameObject.h"
#include "engine/ui/EventSystem.h"
#include "game/scenes/MenuComponent.h"

namespace game {

void PanelFocus::Update() {
    auto* events = engine::EventSystem::current();
    Mark(events ? events->currentSelectedGameObject() : nullptr);
}

void PanelFocus::OnDisable() { Mark(nullptr); }

// Null matches no entry, which turns all markers off.
void PanelFocus::Mark(const engine::GameObject* selected) {
    for (MenuComponent* entry : gameObject().GetComponentsInChildren<MenuComponent>(true))
        entry->SetFocus(&entry->gameObject() == selected);
}

}  // namespace game
