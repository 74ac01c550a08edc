#pragma once
// The kinds of popup, each shown by one window class.
#include <cstdint>
#include <stdexcept>

namespace game {

enum class PopupType : int32_t {
    Pause = 0,     // PauseWindow
    Loose = 1,     // LooseWindow
    Settings = 2,  // SettingsWindow
    Credits = 3,   // CreditsWindow
    Tutorial = 4,  // TutorialWindow
};

// An operation asked for a value it does not handle.
class NotSupportedError : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

}  // namespace game
