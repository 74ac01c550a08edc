/*
 * Opening and closing are requests to the popup controller by kind; without a controller they do
 * nothing, though CloseForGood still switches the tutorial off.
 */
#include "game/scenes/TutorialWindow.h"

#include "game/scenes/PopupController.h"
#include "game/scenes/SceneController.h"

namespace game {

void TutorialWindow::Start() {
    PopupWindow::Start();
    auto* sc = SceneController::Instance();
    auto* pc = PopupController::Instance();
    // The reader is tested before its call because an empty std::function throws.
    if (OpensByItself && sc && pc && sc->IsDifferentScene && TutorialEnabled && TutorialEnabled())
        pc->Show({PopupType::Tutorial});
}

void TutorialWindow::CloseForGood() {
    Close();
    if (DisableTutorial) DisableTutorial();
}

void TutorialWindow::Close() {
    if (auto* pc = PopupController::Instance()) pc->Hide({PopupType::Tutorial});
}

}  // namespace game
