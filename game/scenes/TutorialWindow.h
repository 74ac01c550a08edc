#pragma once
// The tutorial popup. It opens by itself when the play scene is entered from another scene
// while the tutorial setting is on: not when the play scene restarts, and not in the scene the
// run starts in.
#include <functional>

#include "game/scenes/PopupWindow.h"

namespace game {

class TutorialWindow : public PopupWindow {
public:
    // Reads the setting TutorialEnabled. The settings live in a module above this one, so the
    // scene data hands the window its reader; without one the tutorial never opens by itself.
    std::function<bool()> TutorialEnabled;

    TutorialWindow() : PopupWindow(PopupType::Tutorial) {}

    void Start() override;
    void Close();
};

}  // namespace game
