#pragma once
// What the dropper knows about each character: its ability (bound in scene data), its energy
// maximum and the sounds played when the ability is used.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/Event.h"
#include "engine/render/Sprite.h"
#include "game/playfield/Character.h"

namespace game {

// The dropper character's picture.
enum class NpcAnimation : int32_t {
    Default = 0,
    Alternate = 1,  // while the dropper fetches an orb
};

struct ComplexNpc {
    CharacterRef Base;
    engine::Event<> Ability;
    std::shared_ptr<engine::Sprite> ChargeBar;  // the bar picture shown comes from Base
    int32_t MaximumEnergy = 0;
    std::vector<std::shared_ptr<engine::AudioClip>> AbilitySounds;
};

}  // namespace game
