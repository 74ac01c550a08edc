#include "game/scenes/OverlayController.h"

#include "engine/core/GameObject.h"
#include "engine/render/Animator.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/GraphicRaycaster.h"

namespace game {

const std::function<void()>& OverlayController::Nothing() {
    static const std::function<void()> nothing = [] {};
    return nothing;
}

void OverlayController::Awake() {
    animator_ = gameObject().GetComponent<engine::Animator>();
    raycaster_ = gameObject().GetComponent<engine::GraphicRaycaster>();
}

void OverlayController::Transition(bool isVisible, std::function<void()> afterTransition) {
    if (IsTransition) return;
    IsTransition = true;
    if (raycaster_) raycaster_->SetEnabled(isVisible);
    if (auto* es = engine::EventSystem::current()) es->SetSelectedGameObject(nullptr);
    if (afterTransition)
        AfterTransition = std::move(afterTransition);
    else
        AfterTransition = Nothing();
    if (!animator_) return;
    bool unchanged = animator_->GetBool(VisibilityRef) == isVisible;
    animator_->SetBool(VisibilityRef, isVisible);
    // Asking for the side the overlay is already on (a scene change requested during a
    // background load) plays no fade, so no end event would ever come and every later scene
    // change would be dropped: end it now.
    if (unchanged) End();
}

void OverlayController::OnVisibleEvent() { End(); }
void OverlayController::OnInvisibleEvent() { End(); }

void OverlayController::End() {
    IsTransition = false;
    // Taken out first: the callback may start the next transition, which stores its own.
    auto callback = AfterTransition;
    callback();
}

}  // namespace game
