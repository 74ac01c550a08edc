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
    static constexpr const char* ScorePrefix = "分数: ";
    static constexpr const char* HighscorePrefix = "最高分: ";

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

    void RestartGame();
    void Settings();
    void ReturnTitle();
};

}  // namespace game
