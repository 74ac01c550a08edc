/*
 * Shows the two scores and passes the window's choices on to the scene and popup controllers.
 */
#include "game/scenes/LooseWindow.h"

#include <string>

#include "engine/ui/Text.h"
#include "game/scenes/PopupController.h"
#include "game/scenes/SceneController.h"

namespace game {

void LooseWindow::DisplayLoosePanel(int finalScore, int bestScore) {
    // Stored even when a text reference is empty, because Refresh feeds both numbers back in here
    // to rebuild the texts after a prefix changes.
    finalScore_ = finalScore;
    bestScore_ = bestScore;
    if (auto* t = score.Get()) t->text = ScorePrefix + std::to_string(finalScore);
    if (auto* t = highscore.Get()) t->text = HighscorePrefix + std::to_string(bestScore);
}

void LooseWindow::RestartGame() {
    if (auto* sc = SceneController::Instance()) sc->LoadScene("Main");
}

void LooseWindow::Settings() {
    if (auto* pc = PopupController::Instance()) pc->Show({PopupType::Settings});
}

void LooseWindow::ReturnTitle() {
    if (auto* sc = SceneController::Instance()) sc->LoadScene("Menu");
}

}  // namespace game
