#include "engine/ui/Graphic.h"

#include "engine/core/GameObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/RectTransform.h"

namespace engine {

RectTransform* Graphic::rectTransform() const { return gameObject().GetComponent<RectTransform>(); }
Canvas* Graphic::canvas() const { return Canvas::Of(gameObject()); }

bool Graphic::Raycast(Vec2 screenPoint) const {
    if (!raycastTarget) return false;
    RectTransform* rt = rectTransform();
    if (!rt) return false;
    Affine2 m = rt->LocalToScreen();
    if (m.Determinant() == 0) return false;
    return rt->rect().Contains(m.Inverse().Apply(screenPoint));
}

Color Graphic::DrawColor() const {
    float a = CanvasGroup::AlphaOf(gameObject());
    return {color.r * stateTint.r, color.g * stateTint.g, color.b * stateTint.b, color.a * stateTint.a * a};
}

void Graphic::Draw(RenderContext& context) {
    RectTransform* rt = rectTransform();
    if (!rt) return;
    Color c = DrawColor();
    if (c.a <= 0) return;
    // Screen points run up from the lower left; the backend's pixels run down from the top.
    Affine2 flip{1, 0, 0, -1, 0, static_cast<float>(context.painter.height())};
    OnDraw(context, flip * rt->LocalToScreen(), rt->rect(), c);
}

void Graphic::DrawQuad(RenderContext& context, const std::shared_ptr<const Sprite>& sprite, const Affine2& toPixels,
                       const Rect& area, const Rect& uv, Color color) {
    if (area.width == 0 || area.height == 0) return;
    Vertex v[4] = {
        {toPixels.Apply({area.xMin(), area.yMin()}), color, {uv.xMin(), 1 - uv.yMin()}},
        {toPixels.Apply({area.xMax(), area.yMin()}), color, {uv.xMax(), 1 - uv.yMin()}},
        {toPixels.Apply({area.xMax(), area.yMax()}), color, {uv.xMax(), 1 - uv.yMax()}},
        {toPixels.Apply({area.xMin(), area.yMax()}), color, {uv.xMin(), 1 - uv.yMax()}},
    };
    static constexpr int quad[6] = {0, 1, 2, 0, 2, 3};
    context.painter.DrawTriangles(sprite, v, quad);
}

}  // namespace engine
