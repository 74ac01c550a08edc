/*
 * On each enable, passes the current Reverse to an animator found through its object, if there is
 * one.
 */
#include "game/scenes/ButtonFocusComponent.h"

#include "engine/core/GameObject.h"
#include "engine/render/Animator.h"

namespace game {

void ButtonFocusComponent::OnEnable() {
    if (auto* animator = gameObject().GetComponentInChildren<engine::Animator>())
        animator->SetBool(ReverseRef, Reverse);
}

}  // namespace game
