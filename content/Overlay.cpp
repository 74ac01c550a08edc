#include "content/Overlay.h"

#include "engine/core/Scene.h"
#include "engine/render/Animator.h"
#include "engine/ui/GraphicRaycaster.h"
#include "game/scenes/OverlayController.h"
#include "game/scenes/OverlayFade.h"

namespace content {

void AddOverlay(engine::GameObject& sceneController) {
    engine::GameObject* overlay = engine::CreateGameObject("Overlay", &sceneController.transform());
    overlay->AddComponent<engine::GraphicRaycaster>()->coversScreen = true;
    auto* animator = overlay->AddComponent<engine::Animator>();
    auto* controller = overlay->AddComponent<game::OverlayController>();
    game::WireOverlayFade(*animator, *controller, 0.35f, [](engine::GameObject&, float) {});
}

}  // namespace content
