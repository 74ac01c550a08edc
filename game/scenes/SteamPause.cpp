/*
 * Focus changes from the input system become requests for the pause popup. Start subscribes the
 * live instance and OnDestroy unsubscribes it. The registered_ flag keeps a duplicate, which never
 * subscribed, from removing a handler.
 */
#include "game/scenes/SteamPause.h"

#include "engine/input/InputSystem.h"
#include "game/scenes/PopupController.h"
#include "game/scenes/SceneController.h"

namespace game {

void SteamPause::Start() {
    if (IsDuplicate()) return;
    engine::InputSystem::FocusChanged().Add(this, &SteamPause::OnFocusChanged);
    registered_ = true;
}

void SteamPause::OnDestroy() {
    if (registered_) engine::InputSystem::FocusChanged().Remove(this, &SteamPause::OnFocusChanged);
    registered_ = false;
    SingletonPersistent<SteamPause>::OnDestroy();
}

void SteamPause::OnFocusChanged(bool focused) {
    if (!focused) focusLost_ = true;
    // Notices of true, false, true are ignored, pause and pause in turn.
    if (focused && !focusLost_) return;
    OnOverlayActivated(!focused);
}

void SteamPause::OnOverlayActivated(bool) {
    auto* sc = SceneController::Instance();
    auto* pc = PopupController::Instance();
    if (sc && pc && sc->CurrentScene() == "Main") pc->Show({PopupType::Pause});
}

}  // namespace game
