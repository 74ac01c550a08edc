#pragma once
// The pause popup: continue, restart, settings and back to the title screen.
#include "game/scenes/PopupWindow.h"

namespace game {

class PauseWindow : public PopupWindow {
public:
    PauseWindow() : PopupWindow(PopupType::Pause) {}

    void ContinueGame();
    void RestartGame();
    void Settings();
    void ReturnTitle();
};

}  // namespace game
