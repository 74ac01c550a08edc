/*
 * Turns a rectangle and an optional sprite into quads or a triangle fan, depending on type. OnDraw
 * picks the route: one quad for a simple picture, up to nine for a sliced one, and a cropped quad
 * or a fan about the centre for a filled one. Shapes are worked out in the element's own space,
 * and toPixels is handed on or applied to the finished points.
 */
#include "engine/ui/Image.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "engine/render/Sprite.h"

namespace engine {

void Image::OnDraw(RenderContext& context, const Affine2& toPixels, const Rect& local, Color color) {
    switch (type) {
        case Type::Simple:
            DrawQuad(context, sprite, toPixels, local, {0, 0, 1, 1}, color);
            break;
        case Type::Sliced:
            DrawSliced(context, toPixels, local, color);
            break;
        case Type::Filled:
            DrawFilled(context, toPixels, local, color);
            break;
    }
}

void Image::DrawSliced(RenderContext& context, const Affine2& toPixels, const Rect& local, Color color) const {
    // Without a sprite there is no picture size to divide by and no border to preserve, so one
    // plain quad is enough.
    if (!sprite) {
        DrawQuad(context, nullptr, toPixels, local, {0, 0, 1, 1}, color);
        return;
    }
    float w = static_cast<float>(sprite->width()), h = static_cast<float>(sprite->height());
    // The lower limit keeps a zero or negative multiplier from breaking the division. A multiplier
    // of 2 makes a 10-pixel border 5 units wide.
    float unit = 1.0f / std::max(pixelsPerUnitMultiplier, 1e-4f);
    // Borders in own units; a rectangle smaller than both borders shrinks them alike.
    float bl = border.left * unit, br = border.right * unit, bb = border.bottom * unit, bt = border.top * unit;
    // Borders of 30 and 10 in a width of 20 give k = 0.5, so they become 15 and 5 and the middle
    // column vanishes.
    if (bl + br > local.width && bl + br > 0) {
        float k = local.width / (bl + br);
        bl *= k;
        br *= k;
    }
    if (bb + bt > local.height && bb + bt > 0) {
        float k = local.height / (bb + bt);
        bb *= k;
        bt *= k;
    }
    float xs[4] = {local.xMin(), local.xMin() + bl, local.xMax() - br, local.xMax()};
    float ys[4] = {local.yMin(), local.yMin() + bb, local.yMax() - bt, local.yMax()};
    // The picture is cut at the unscaled borders, so a shrunken corner still shows its whole part
    // of the sprite. A 16-pixel border on a 64-pixel sprite cuts at 0.25 and 0.75.
    float us[4] = {0, border.left / w, 1 - border.right / w, 1};
    float vs[4] = {0, border.bottom / h, 1 - border.top / h, 1};
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i) {
            Rect area{xs[i], ys[j], xs[i + 1] - xs[i], ys[j + 1] - ys[j]};
            Rect uv{us[i], vs[j], us[i + 1] - us[i], vs[j + 1] - vs[j]};
            if (area.width > 0 && area.height > 0) DrawQuad(context, sprite, toPixels, area, uv, color);
        }
}

void Image::DrawFilled(RenderContext& context, const Affine2& toPixels, const Rect& local, Color color) const {
    float amount = Clamp01(fillAmount);
    if (amount <= 0) return;
    if (fillMethod == FillMethod::Radial360) {
        DrawRadial(context, toPixels, local, color, amount);
        return;
    }
    // The rectangle and the shown part of the sprite are cut by the same fraction, so the picture
    // is uncovered, not squeezed. A width of 200 at 0.25 from the right draws the last 50 units
    // with u from 0.75 to 1.
    Rect area = local, uv{0, 0, 1, 1};
    if (fillMethod == FillMethod::Horizontal) {
        area.width *= amount;
        uv.width = amount;
        if (fillOrigin == Right) {
            area.x = local.xMax() - area.width;
            uv.x = 1 - amount;
        }
    } else {
        area.height *= amount;
        uv.height = amount;
        if (fillOrigin == Top) {
            area.y = local.yMax() - area.height;
            uv.y = 1 - amount;
        }
    }
    DrawQuad(context, sprite, toPixels, area, uv, color);
}

void Image::DrawRadial(RenderContext& context, const Affine2& toPixels, const Rect& local, Color color,
                       float amount) const {
    constexpr float Pi = std::numbers::pi_v<float>;
    float startAngles[4] = {-Pi / 2, 0, Pi / 2, Pi};  // bottom, right, top, left
    float start = startAngles[std::clamp(fillOrigin, 0, 3)];
    // With y up, a growing angle turns anticlockwise, so a clockwise sweep is negative.
    float sweep = amount * 2 * Pi * (fillClockwise ? -1.0f : 1.0f);
    Vec2 c = local.center();
    float hw = local.width / 2, hh = local.height / 2;
    // A flat rectangle has no area to fill and would divide by zero in the texture coordinates
    // below.
    if (hw <= 0 || hh <= 0) return;

    // Angles along the sweep: even steps plus the corners it passes, so no corner is cut.
    std::vector<float> angles;
    // A full circle gets 64 steps and a quarter 16; small amounts still get 4.
    int steps = std::max(4, static_cast<int>(std::ceil(64 * amount)));
    for (int i = 0; i <= steps; ++i)
        angles.push_back(start + sweep * static_cast<float>(i) / static_cast<float>(steps));
    float corner = std::atan2(hh, hw);
    // The sweep can leave the range of these four angles, for example from Pi up to 3 Pi, so each
    // corner is also tried with whole turns added. The strict test on t leaves out both ends,
    // which the even steps already supply.
    for (float base : {corner, Pi - corner, -Pi + corner, -corner})
        for (int turn = -2; turn <= 2; ++turn) {
            float a = base + 2 * Pi * static_cast<float>(turn);
            float t = (a - start) / sweep;
            if (t > 0 && t < 1) angles.push_back(a);
        }
    // Dividing by the signed sweep sorts by progress along it, so the order is right in both
    // directions.
    std::sort(angles.begin(), angles.end(),
              [&](float x, float y) { return (x - start) / sweep < (y - start) / sweep; });

    auto vertexAt = [&](Vec2 p) {
        // Here v runs downwards: the top edge gets 0 and the bottom edge 1, unlike the v of
        // DrawQuad.
        Vec2 uv{(p.x - local.x) / local.width, 1 - (p.y - local.y) / local.height};
        return Vertex{toPixels.Apply(p), color, uv};
    };
    std::vector<Vertex> vertices{vertexAt(c)};
    for (float a : angles) {
        Vec2 d{std::cos(a), std::sin(a)};
        // The ray from the centre ends at whichever side it meets first. With half sizes 50 and 20
        // at 45 degrees the distances are about 70.7 and 28.3, so it stops on the top edge at (20,
        // 20). A ray parallel to a side gets a huge distance, so the other side decides.
        float t = std::min(std::abs(d.x) > 1e-6f ? hw / std::abs(d.x) : 1e30f,
                           std::abs(d.y) > 1e-6f ? hh / std::abs(d.y) : 1e30f);
        vertices.push_back(vertexAt(c + d * t));
    }
    std::vector<int> indices;
    // Vertex 0 is the centre, and each triangle joins it to two neighbouring rim points.
    for (int i = 1; i + 1 < static_cast<int>(vertices.size()); ++i) indices.insert(indices.end(), {0, i, i + 1});
    context.painter.DrawTriangles(sprite, vertices, indices);
}

}  // namespace engine
