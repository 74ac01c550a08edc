#include "content/Overlay.h"

#include "engine/core/Scene.h"
#include "engine/render/Animator.h"
#include "engine/render/ScreenFill.h"
#include "engine/ui/GraphicRaycaster.h"
#include "game/scenes/OverlayController.h"
#include "game/scenes/OverlayFade.h"

namespace content {
namespace {
// A deep plum, so that the warm scenes fade through the same colour.
constexpr engine::Color kOverlayColour = engine::Color::Hex(0x2B1D3A);
}  // namespace

void AddOverlay(engine::GameObject& sceneController) {
    engine::GameObject* overlay = engine::CreateGameObject("Overlay", &sceneController.transform());
    overlay->AddComponent<engine::GraphicRaycaster>()->coversScreen = true;
    auto* fill = overlay->AddComponent<engine::ScreenFill>();
    fill->color = kOverlayColour;
    fill->sortingOrder = 10000;  // above every window
    auto* animator = overlay->AddComponent<engine::Animator>();
    auto* controller = overlay->AddComponent<game::OverlayController>();
    game::WireOverlayFade(*animator, *controller, 0.35f, [](engine::GameObject& g, float alpha) {
        if (auto* f = g.GetComponent<engine::ScreenFill>()) {
            f->color = kOverlayColour.WithAlpha(alpha);
            // A transparent overlay is not drawn at all.
            f->SetEnabled(alpha > 0);
        }
    });
}

}  // namespace content
