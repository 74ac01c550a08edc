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
    // Whether it opens by itself when its scene is entered (the play scene's window); the title
    // screen's opens only when asked.
    bool OpensByItself = true;
    // Scene data: what "do not show again" does (switch the setting off for good).
    std::function<void()> DisableTutorial;

    TutorialWindow() : PopupWindow(PopupType::Tutorial) {}

    void Start() override;
    void Close();
    // Closes the window and switches the tutorial off for the next games.
    void CloseForGood();
};

}  // namespace game
