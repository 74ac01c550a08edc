#pragma once
// The settings window as both scenes hold it.
#include "engine/core/GameObject.h"

namespace game {
class SettingsWindow;
}

namespace content {

// The settings popup over the canvas, its controls bound to the window's operations. The socket
// switch can be changed only where the WebSocket server has not been created yet: on the title
// screen (socketChangeable), not in the play scene.
game::SettingsWindow* AddSettingsWindow(engine::Transform* canvas, bool socketChangeable);

}  // namespace content
