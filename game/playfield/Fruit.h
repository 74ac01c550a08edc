#pragma once
// One orb kind of the catalogue: the template copied to make an orb of this level, the level,
// the dropper's effects for it and its two pictures.
#include <cstdint>
#include <memory>

#include "engine/core/GameObject.h"
#include "engine/core/Object.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/Sprite.h"

namespace game {

struct Fruit {
    engine::Prefab Template;
    uint8_t Value = 0;
    // Played on the dropper while an orb of this kind travels into its hand; stopped at the drop.
    engine::Ref<engine::ParticleSystem> NpcMovementParticles;
    // Played on the dropper when an orb of this kind is dropped.
    engine::Ref<engine::ParticleSystem> NpcDropParticles;
    // The orb's picture once dropped, and while it travels to and sits in the hand.
    std::shared_ptr<engine::Sprite> DefaultSprite;
    std::shared_ptr<engine::Sprite> AlternateSprite;
};

}  // namespace game
