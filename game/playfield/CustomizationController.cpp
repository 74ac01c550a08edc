/*
 * Keeps a sprite slot beside each renderer and writes the two together. A picture given before
 * Start survives it, because Start prefers a filled slot and falls back on the renderer's own
 * picture for an empty one.
 */
#include "game/playfield/CustomizationController.h"

namespace game {
namespace {

void Give(engine::Ref<engine::SpriteRenderer>& renderer, std::shared_ptr<engine::Sprite>& slot,
          std::shared_ptr<engine::Sprite> sprite) {
    // The move leaves `sprite` empty, so the renderer has to be given the slot. The slot is filled
    // even without a renderer.
    slot = std::move(sprite);
    if (renderer) renderer->sprite = slot;
}

// A change that came before set-up wins over the picture the renderer was built with.
void Settle(engine::Ref<engine::SpriteRenderer>& renderer, std::shared_ptr<engine::Sprite>& slot) {
    if (!renderer) return;
    if (!slot) slot = renderer->sprite;
    renderer->sprite = slot;
}

}  // namespace

void CustomizationController::ChangeBar(std::shared_ptr<engine::Sprite> sprite) {
    Give(BarRenderer, BarSprite, std::move(sprite));
}
void CustomizationController::ChangeWheel(std::shared_ptr<engine::Sprite> sprite) {
    Give(WheelRenderer, WheelSprite, std::move(sprite));
}
void CustomizationController::ChangeCharacter(std::shared_ptr<engine::Sprite> sprite) {
    Give(CharacterRenderer, CharacterSprite, std::move(sprite));
}
void CustomizationController::ChangeSpecialOrb(std::shared_ptr<engine::Sprite> sprite) {
    Give(SpecialOrbRenderer, SpecialOrbSprite, std::move(sprite));
}

void CustomizationController::Start() {
    Settle(BarRenderer, BarSprite);
    Settle(WheelRenderer, WheelSprite);
    Settle(CharacterRenderer, CharacterSprite);
    Settle(SpecialOrbRenderer, SpecialOrbSprite);
}

}  // namespace game
