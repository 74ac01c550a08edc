#pragma once
// The title screen's content.
#include "engine/core/Scene.h"

namespace content {

// The title with its five menu buttons (play, settings, credits, language, exit), the character
// picker beside them and the settings and credits popups, on a canvas of their own.
void BuildMenuContent(engine::Scene& scene);

}  // namespace content
