#pragma once
// Launches fireworks: copies of particle-effect templates at a random spawn point with a small
// random offset, one after another on game time (a burst pauses while a popup stops the game).
// Each copy is destroyed once its effect's duration has passed. While it lives it fills the play
// field's fireworks slot, which large merges call.
#include <random>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Object.h"
#include "engine/core/Routine.h"

namespace game {

class FireworkController : public engine::Component {
public:
    // Scene data: the templates (each with a particle system on its root) and the places.
    std::vector<engine::Prefab> Fireworks;
    std::vector<engine::Ref<engine::GameObject>> SpawnPoints;

    engine::GameObject* GetRandomParent();
    const engine::Prefab* GetRandomFirework();
    // The copy launched, or null when there is nothing to launch or nowhere to put it.
    engine::GameObject* CreateFirework();
    // The burst routine, not started: `count` fireworks, `delay` seconds of game time apart; it
    // ends one delay after the last.
    engine::Routine CreateManyFireworkDelayed(int count, float delay);
    void CreateManyFirework(int count, float delay);

    // Draws for the choice and the offsets; a generator of its own, so fireworks never shift
    // the engine's random sequence that seeded games depend on.
    std::mt19937& random() { return random_; }

    void Start() override;
    void OnDestroy() override;

private:
    engine::Routine DestroyAfter(engine::Ref<engine::GameObject> copy, float seconds);
    std::mt19937 random_{0xF1EE0123};
};

}  // namespace game
