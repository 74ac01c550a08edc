/*
 * Each panel joins a shared instance list on construction and leaves it on destruction, so
 * AnyShown only has to scan that list.
 */
#include "game/scenes/ModalPanel.h"

#include "engine/core/GameObject.h"
#include "engine/render/Registry.h"

namespace game {

ModalPanel::ModalPanel() { engine::InstanceList<ModalPanel>::Add(this); }

ModalPanel::~ModalPanel() { engine::InstanceList<ModalPanel>::Remove(this); }

bool ModalPanel::AnyShown() {
    for (const ModalPanel* panel : engine::InstanceList<ModalPanel>::Items())
        if (engine::IsInPlay(*panel)) return true;
    return false;
}

}  // namespace game
