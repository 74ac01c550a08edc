#pragma once
// The publisher's module in the scenes: the advertising controller with its reward and loop
// dialogs, the privacy panel, and on the desktop the simulated host's placeholder (persistent,
// in every scene); the reward chest, its manager and the play field's reward buttons (the play
// scene).
#include "engine/core/Scene.h"

namespace game {
class FruitsController;
}
namespace Nerith::AdModule {
class AdModuleManager;
}

namespace content {

void AddAdvertisingControllers(engine::Scene& scene);
// The reward chest's manager. It comes before the play field: it reads the host's "EnableAD" when
// it starts, and the play field asks for the chest when it starts.
Nerith::AdModule::AdModuleManager* AddRewardChestManager(engine::Scene& scene);
// The reward tools beside the jar (shuffle behind a reward button, the two board clearings) and
// the chest in both orientations; the reward buttons go to `fruits`.
void AddRewardTools(engine::Scene& scene, game::FruitsController& fruits, Nerith::AdModule::AdModuleManager& manager);

}  // namespace content
