/*
 * The window's state is one flag, and SetActive carries a change of it to the raycasters and
 * animators below the window's object. Show and Hide write the time scale first, so it is set even
 * when the window was already in that state. IsPrimary puts a running scene transition before the
 * question of focus.
 */
#include "game/scenes/PopupWindow.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/render/Animator.h"
#include "engine/ui/GraphicRaycaster.h"
#include "engine/ui/Selectable.h"
#include "game/scenes/PopupController.h"
#include "game/scenes/SceneController.h"

namespace game {

void SetLoggedTimeScale(float scale) {
    engine::Log::Info("Time scale: {0}", scale);
    engine::Time::SetTimeScale(scale);
}

bool PopupWindow::IsFocus() const {
    auto* pc = PopupController::Instance();
    return pc && pc->Focus() == this;
}

bool PopupWindow::IsPrimary() {
    auto* sc = SceneController::Instance();
    if (sc && sc->IsTransition()) return false;
    return IsFocus();
}

bool PopupWindow::SetActive(bool isActive) {
    // A repeated request ends here, before the selection, raycasters or animators are touched.
    if (isEnabled_ == isActive) return false;
    if (isActive) {
        if (!Selectables.empty()) SetSelectable(Selectables.front().Get());
        isEnabled_ = true;
    } else {
        isEnabled_ = false;
    }
    for (auto* r : gameObject().GetComponentsInChildren<engine::GraphicRaycaster>(true)) r->SetEnabled(isActive);
    for (auto* a : gameObject().GetComponentsInChildren<engine::Animator>()) a->SetBool(VisibilityRef, isActive);
    return true;
}

void PopupWindow::Show() {
    SetLoggedTimeScale(0);
    SetActive(true);
}

void PopupWindow::Hide() {
    SetLoggedTimeScale(1);
    SetActive(false);
}

}  // namespace game
