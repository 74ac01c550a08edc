#include "content/Backgrounds.h"

#include <cmath>

#include "content/FieldArt.h"
#include "engine/core/GameObject.h"
#include "engine/render/Camera.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"

namespace content {
namespace {

// Canvas units per world unit of the background's picture: the 1920 x 1080 canvas shows as much
// of the pattern as the play field's 16:9 view.
constexpr float CanvasUnitsPerUnit = 80;

// Whether the shape changed enough to be drawn again (a window dragged wider by a pixel is not).
bool Differs(engine::Vec2 a, engine::Vec2 b) {
    return std::abs(a.x - b.x) > 0.01f * std::max(a.x, b.x) || std::abs(a.y - b.y) > 0.01f * std::max(a.y, b.y);
}

}  // namespace

void ViewBackground::Update() {
    engine::Camera* camera = engine::Camera::main();
    auto* renderer = gameObject().GetComponent<engine::SpriteRenderer>();
    if (!camera || !renderer) return;
    engine::Vec3 at = camera->transform().position();
    // Only a camera that moved moves it (an unchanged transform keeps its change stamp).
    if (engine::Vec3 now = transform().position(); now.x != at.x || now.y != at.y || now.z != 0)
        transform().SetPosition({at.x, at.y, 0});
    // A little larger than the view, so that no edge shows while the window is being resized.
    engine::Vec2 view{2 * camera->orthographicSize * camera->aspect() + 0.5f, 2 * camera->orthographicSize + 0.5f};
    if (renderer->sprite && !Differs(view, drawnFor_)) return;
    drawnFor_ = view;
    renderer->sprite = art::Background(view);
}

void CanvasBackground::Update() {
    auto* image = gameObject().GetComponent<engine::Image>();
    auto* rect = gameObject().GetComponent<engine::RectTransform>();
    if (!image || !rect) return;
    engine::Vec2 size = rect->size() * (1 / CanvasUnitsPerUnit);
    if (size.x <= 0 || size.y <= 0 || (image->sprite && !Differs(size, drawnFor_))) return;
    drawnFor_ = size;
    image->sprite = art::Background(size);
}

}  // namespace content
