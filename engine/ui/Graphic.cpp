/*
 * Gives UI graphics their hit test, final colour and drawing steps. Draw resolves the colour,
 * skips what is invisible and hands OnDraw a matrix from local space to backend pixels. DrawQuad
 * turns a rectangle in that local space into triangles for the painter. Hit testing goes the other
 * way, bringing the screen point back into local space.
 */
#include "engine/ui/Graphic.h"

#include <algorithm>
#include <cmath>
#include <vector>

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
    // A graphic scaled to zero has no inverse matrix and cannot be hit.
    if (m.Determinant() == 0) return false;
    return rt->rect().Contains(m.Inverse().Apply(screenPoint));
}

Color Graphic::DrawColor() const {
    // Groups fade opacity and leave the colour channels alone: alpha 0.8 with tint 0.5 and group
    // 0.5 gives 0.2.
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
    // The flip has to apply last, on screen points: at height 720, a point at y 700 lands on pixel
    // row 20.
    OnDraw(context, flip * rt->LocalToScreen(), rt->rect(), c);
}

void Graphic::DrawQuad(RenderContext& context, const std::shared_ptr<const Sprite>& sprite, const Affine2& toPixels,
                       const Rect& area, const Rect& uv, Color color) {
    if (area.width == 0 || area.height == 0) return;
    // Large pictures go out as a grid of smaller quads: the software backend maps a texture
    // onto a big triangle with visible seams, and smaller ones keep its error below a pixel.
    constexpr float MaximumCell = 160;
    Vec2 across = toPixels.ApplyVector({area.width, 0}), up = toPixels.ApplyVector({0, area.height});
    // A side 400 pixels long gives 3 columns. The limit of 16 bounds the vertex count, so cells
    // grow past 160 once a side exceeds 2560 pixels. Without a sprite there is no texture to
    // distort, and one cell is enough.
    int columns = sprite ? std::clamp(static_cast<int>(std::ceil(across.Magnitude() / MaximumCell)), 1, 16) : 1;
    int rows = sprite ? std::clamp(static_cast<int>(std::ceil(up.Magnitude() / MaximumCell)), 1, 16) : 1;
    std::vector<Vertex> v;
    std::vector<int> indices;
    v.reserve(static_cast<size_t>((columns + 1) * (rows + 1)));
    for (int j = 0; j <= rows; ++j)
        for (int i = 0; i <= columns; ++i) {
            float fx = static_cast<float>(i) / static_cast<float>(columns),
                  fy = static_cast<float>(j) / static_cast<float>(rows);
            Vec2 p{area.xMin() + fx * area.width, area.yMin() + fy * area.height};
            // The vertical texture coordinate is turned over because rows are stored from the top:
            // with a full uv, the lower edge gets 1 and the upper edge 0.
            v.push_back({toPixels.Apply(p), color, {uv.xMin() + fx * uv.width, 1 - (uv.yMin() + fy * uv.height)}});
        }
    for (int j = 0; j < rows; ++j)
        for (int i = 0; i < columns; ++i) {
            // Each vertex row holds columns + 1 entries. With 3 columns, the first cell of the
            // second row has corners 4, 5, 9 and 8, and its two triangles share the diagonal from
            // 4 to 9.
            int a = j * (columns + 1) + i, b = a + 1, c = a + columns + 2, d = a + columns + 1;
            indices.insert(indices.end(), {a, b, c, a, c, d});
        }
    context.painter.DrawTriangles(sprite, v, indices);
}

}  // namespace engine
