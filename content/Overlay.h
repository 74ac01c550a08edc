#pragma once
#include "engine/core/GameObject.h"

namespace content {

// The full-screen layer that hides scene changes, as a child of the scene controller's object.
void AddOverlay(engine::GameObject& sceneController);

}  // namespace content
