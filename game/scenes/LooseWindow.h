#pragma once
// The loss popup: the final score and the best score, restart, settings and back to the title.
#include <string>

#include "engine/core/Object.h"
#include "game/scenes/PopupWindow.h"

namespace engine {
class Text;
}

namespace game {

class LooseWindow : public PopupWindow {
public:
    // What stands before each number; the scene data gives them in the player's language.
    std::string ScorePrefix = "分数: ";
    std::string HighscorePrefix = "最高分: ";

    engine::Ref<engine::Text> score;
    engine::Ref<engine::Text> highscore;

    LooseWindow() : PopupWindow(PopupType::Loose) {}

    // Fills the window from a loss event (any record with Score and Highscore), attached in the
    // scene data to the play area's loss event.
    template <class LooseEvent>
    void DisplayLoosePanel(const LooseEvent& val) {
        DisplayLoosePanel(val.Score, val.Highscore);
    }
    void DisplayLoosePanel(int finalScore, int bestScore);
    // Writes the last scores again, with the prefixes as they are now (the language changed).
    void Refresh() { DisplayLoosePanel(finalScore_, bestScore_); }

    void RestartGame();
    void Settings();
    void ReturnTitle();

private:
    int finalScore_ = 0;
    int bestScore_ = 0;
};

}  // namespace game
