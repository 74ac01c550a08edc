#include "game/scenes/SteamPause.h"

#include "engine/input/InputSystem.h"
#include "game/scenes/PopupController.h"
#include "game/scenes/SceneController.h"

namespace game {

void SteamPause::Start() {
    if (IsDuplicate()) return;
    engine::InputSystem::FocusChanged().Add(this, &SteamPause::OnOverlayActivated);
    registered_ = true;
}

void SteamPause::OnDestroy() {
    if (registered_) engine::InputSystem::FocusChanged().Remove(this, &SteamPause::OnOverlayActivated);
    registered_ = false;
    SingletonPersistent<SteamPause>::OnDestroy();
}

void SteamPause::OnOverlayActivated(bool) {
    auto* sc = SceneController::Instance();
    auto* pc = PopupController::Instance();
    if (sc && pc && sc->CurrentScene() == "Main") pc->Show({PopupType::Pause});
}

}  // namespace game
