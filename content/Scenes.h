#pragma once
// The game's scenes: what each holds and how it is wired.
#include "content/RunOptions.h"
#include "engine/core/Scene.h"

namespace content {

// Registers "Menu" and "Main" with the scene manager, built for what the run asks.
void RegisterScenes(engine::SceneManager& scenes, const RunOptions& options = {});

// The controllers that live for the whole run. Every scene that can be the first one holds
// them; in any later scene they are copies that destroy themselves at creation. They come
// first in every scene so that they exist before anything else wakes.
void AddPersistentControllers(engine::Scene& scene);

}  // namespace content
