#pragma once
// The kinds of popup, each shown by one window class.
#include <cstdint>

#include "game/scenes/NotSupportedError.h"

namespace game {

enum class PopupType : int32_t {
    Pause = 0,     // PauseWindow
    Loose = 1,     // LooseWindow
    Settings = 2,  // SettingsWindow
    Credits = 3,   // CreditsWindow
    Tutorial = 4,  // TutorialWindow
};

}  // namespace game
