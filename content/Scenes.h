#pragma once
// The game's scenes: what each holds and how it is wired.
#include "engine/core/Scene.h"

namespace content {

// Registers "Menu" and "Main" with the scene manager.
void RegisterScenes(engine::SceneManager& scenes);

// The controllers that live for the whole run. Every scene that can be the first one holds
// them; in any later scene they are copies that destroy themselves at creation. They come
// first in every scene so that they exist before anything else wakes.
void AddPersistentControllers(engine::Scene& scene);

}  // namespace content
