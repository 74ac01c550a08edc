/*
 * Each choice passes a time scale to SetLoggedTimeScale, then acts on a popup or a scene and
 * requests an advertisement.
 */
#include "game/scenes/PauseWindow.h"

#include "game/scenes/NativeAdvertising.h"
#include "game/scenes/PopupController.h"
#include "game/scenes/SceneController.h"

namespace game {
namespace {
void Load(const std::string& scene) {
    if (auto* sc = SceneController::Instance()) sc->LoadScene(scene);
}
void SetPopup(bool isActive, PopupType type) {
    if (auto* pc = PopupController::Instance()) pc->SetActive(isActive, {type});
}
}  // namespace

void PauseWindow::ContinueGame() {
    SetLoggedTimeScale(1);
    // The popup controller sets the time scale again from its list, so if another popup is still
    // open, time stays stopped despite the 1 above.
    SetPopup(false, PopupType::Pause);
    NativeAdvertising::Request(true);
}

void PauseWindow::RestartGame() {
    SetLoggedTimeScale(1);
    Load("Main");
    NativeAdvertising::Request(true);
}

void PauseWindow::Settings() {
    SetLoggedTimeScale(0);
    // Pause is not closed here, so it can take the focus back once Settings closes.
    SetPopup(true, PopupType::Settings);
    NativeAdvertising::Request(true);
}

void PauseWindow::ReturnTitle() {
    SetLoggedTimeScale(1);
    Load("Menu");
    NativeAdvertising::Request(true);
}

}  // namespace game
