#pragma once
// Puts the current character's pictures on the play field's four renderers: the energy bar, the
// combination wheel, the dropper character and the special orb.
#include <memory>

#include "engine/core/Component.h"
#include "engine/render/SpriteRenderer.h"

namespace game {

class CustomizationController : public engine::Component {
public:
    engine::Ref<engine::SpriteRenderer> BarRenderer;
    std::shared_ptr<engine::Sprite> BarSprite;
    engine::Ref<engine::SpriteRenderer> WheelRenderer;
    std::shared_ptr<engine::Sprite> WheelSprite;
    engine::Ref<engine::SpriteRenderer> CharacterRenderer;
    std::shared_ptr<engine::Sprite> CharacterSprite;
    engine::Ref<engine::SpriteRenderer> SpecialOrbRenderer;
    std::shared_ptr<engine::Sprite> SpecialOrbSprite;

    void ChangeBar(std::shared_ptr<engine::Sprite> sprite);
    void ChangeWheel(std::shared_ptr<engine::Sprite> sprite);
    void ChangeCharacter(std::shared_ptr<engine::Sprite> sprite);
    void ChangeSpecialOrb(std::shared_ptr<engine::Sprite> sprite);

    void Start() override;
};

}  // namespace game
