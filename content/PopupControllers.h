#pragma once
// The persistent controllers of the popups, for every scene that can be the first one.
#include "engine/core/Scene.h"

namespace content {

// The popup controller (which also opens the loss popup for the play field) and the platform
// overlay's pause watcher. The scene's event system gets its input module here; call this after
// the event system's object is created (one is made when the scene has none yet).
void AddPopupControllers(engine::Scene& scene);

}  // namespace content
