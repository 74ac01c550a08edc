#pragma once
// The play scene's popups.
#include "engine/core/Scene.h"

namespace content {

// The pause, loss, settings and tutorial popups and the round pause button for touch screens,
// on a canvas above the play field (order 0: its graphics draw below the scene overlay's fill at
// 10000; the side masks' canvas is at -1). The loss popup is filled from the play area's loss event
// (the scene's PlayArea, found when the scene starts).
void BuildMainPopups(engine::Scene& scene);

}  // namespace content
