#pragma once
// The title screen's menu: play, settings, credits, exit and the language switch. It navigates
// while no popup is open and no scene change fades.
#include "game/scenes/Menu.h"

namespace game {

class HomeMenu : public Menu {
public:
    bool IsPrimary() override;

    void PlayGame();
    void Settings();
    void Credits();
    void ExitGame();
    // Selects the next available locale, after the last one the first.
    void ChangeLanguage();
};

}  // namespace game
