/*
 * Keeps each renderer in the creation-ordered registry for as long as it exists, and turns sprites
 * and plain rectangles into two-triangle quads for the Painter. Sprite corners pass through the
 * object's matrix and then the view, while rectangle corners are taken as screen pixels already.
 */
#include "engine/render/Renderer.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/render/Registry.h"
#include "engine/render/Sprite.h"

namespace engine {
namespace {
uint64_t nextCreationIndex = 1;
}  // namespace

Renderer::Renderer() : creationIndex_(nextCreationIndex++) { InstanceList<Renderer>::Add(this); }
Renderer::~Renderer() { InstanceList<Renderer>::Remove(this); }
const std::vector<Renderer*>& Renderer::All() { return InstanceList<Renderer>::Items(); }

bool Renderer::IsVisible() const { return IsInPlay(*this); }

void RenderContext::DrawSprite(const std::shared_ptr<const Sprite>& sprite, const Affine2& model, Color tint,
                               bool flipX, bool flipY) {
    if (!sprite || tint.a <= 0) return;
    Vec2 o = sprite->origin();
    Vec2 s = sprite->size();
    Affine2 m = view * model;
    // Corners lower left, lower right, upper right, upper left; v runs down the picture.
    Vec2 local[4] = {{o.x, o.y}, {o.x + s.x, o.y}, {o.x + s.x, o.y + s.y}, {o.x, o.y + s.y}};
    Vec2 uv[4] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
    Vertex v[4];
    for (int i = 0; i < 4; ++i) {
        // Flipping mirrors the picture about the pivot, where the object stands.
        Vec2 p = local[i];
        // Only the position is mirrored and the uv stays with its corner: x from -1 to 3 becomes 1
        // to -3, so the picture reads backwards.
        if (flipX) p.x = -p.x;
        if (flipY) p.y = -p.y;
        v[i] = {m.Apply(p), tint, uv[i]};
    }
    // Corners must go round the quad: the render system takes 1 and 3 as neighbours of 0, and 2 as
    // its opposite.
    static constexpr int quad[6] = {0, 1, 2, 0, 2, 3};
    painter.DrawTriangles(sprite, v, quad);
}

void RenderContext::FillScreenRect(float x, float y, float w, float h, Color color) {
    if (color.a <= 0) return;
    Vertex v[4] = {{{x, y}, color, {}}, {{x + w, y}, color, {}}, {{x + w, y + h}, color, {}}, {{x, y + h}, color, {}}};
    static constexpr int quad[6] = {0, 1, 2, 0, 2, 3};
    painter.DrawTriangles(nullptr, v, quad);
}

}  // namespace engine
