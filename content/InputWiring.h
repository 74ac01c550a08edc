#pragma once
// The "Main" scene's input controller: the executor of API instructions and the player's local
// input, wired to the play field's dropper and events, with its side masks and its actions.
#include "engine/core/Scene.h"

namespace game {
class InputController;
}

namespace content {

// Adds the input controller to the scene being built. The play field must be built first: its
// dropper, orb controller, preview and play area are found by type in `scene`.
// Returns the controller.
game::InputController* AddInputController(engine::Scene& scene);

}  // namespace content
