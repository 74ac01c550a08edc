#pragma once
// A playable character: its pictures, the pictures it lends to the play field (energy bar,
// combination wheel, special orb) and its music. One record per character lives for the whole
// run; everything that names a character holds that same record.
#include <memory>
#include <string>

#include "engine/render/Sprite.h"
#include "game/records/CharacterFlag.h"

namespace engine {
class AudioClip;
}

namespace game {

struct Character {
    CharacterFlag Flag = CharacterFlag::Zandri;
    std::string Name;
    std::shared_ptr<engine::Sprite> Default;    // dropper and picker
    std::shared_ptr<engine::Sprite> Alternate;  // while the dropper fetches an orb
    std::string DiscordImage;
    std::shared_ptr<engine::Sprite> ChargeBar;
    std::shared_ptr<engine::Sprite> CombinationWheel;
    std::shared_ptr<engine::Sprite> SpecialOrbDefault;
    std::shared_ptr<engine::Sprite> SpecialOrbAlternate;
    std::shared_ptr<engine::AudioClip> BackgroundMusic;
};

using CharacterRef = std::shared_ptr<const Character>;

}  // namespace game
