/*
 * Builds a ribbon of triangles along a list of points. Draw takes the points to world space,
 * places a vertex on either side of each, and hands the mesh to the painter without a sprite, so
 * only the vertex colours show. Width and colour follow the distance covered, not the point's
 * index.
 */
#include "engine/render/LineRenderer.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"

namespace engine {
namespace {
Color Mix(Color a, Color b, float t) {
    return {Lerp(a.r, b.r, t), Lerp(a.g, b.g, t), Lerp(a.b, b.b, t), Lerp(a.a, b.a, t)};
}
Vec2 Perpendicular(Vec2 v) { return {-v.y, v.x}; }
}  // namespace

void LineRenderer::SetPositionCount(int count) { positions.resize(static_cast<size_t>(std::max(0, count))); }

void LineRenderer::SetPosition(int index, Vec3 position) {
    if (index < 0 || index >= positionCount()) {
        Log::Error("LineRenderer.SetPosition index {0} out of bounds (count {1})", index, positionCount());
        return;
    }
    positions[static_cast<size_t>(index)] = position;
}

Vec3 LineRenderer::GetPosition(int index) const {
    if (index < 0 || index >= positionCount()) return {};
    return positions[static_cast<size_t>(index)];
}

void LineRenderer::Draw(RenderContext& context) {
    // World points, with repeated points dropped (they have no direction).
    std::vector<Vec2> pts;
    Affine2 model = useWorldSpace ? Affine2{} : transform().localToWorldMatrix();
    for (const Vec3& p : positions) {
        Vec2 w = model.Apply(p);
        // The squared distance is compared, so a point within 1e-6 units of the last kept one is
        // dropped.
        if (pts.empty() || (w - pts.back()).SqrMagnitude() > 1e-12f) pts.push_back(w);
    }
    if (pts.size() < 2) return;

    std::vector<float> along(pts.size(), 0.0f);
    for (size_t i = 1; i < pts.size(); ++i) along[i] = along[i - 1] + Vec2::Distance(pts[i - 1], pts[i]);
    float total = along.back();

    std::vector<Vertex> verts;
    verts.reserve(pts.size() * 2);
    for (size_t i = 0; i < pts.size(); ++i) {
        Vec2 in = i > 0 ? (pts[i] - pts[i - 1]).Normalized() : (pts[1] - pts[0]).Normalized();
        Vec2 out = i + 1 < pts.size() ? (pts[i + 1] - pts[i]).Normalized() : in;
        Vec2 n = Perpendicular(in + out).Normalized();
        // A line that turns straight back has in + out = 0 and so no middle direction; the
        // incoming segment's normal is used instead.
        if (n.SqrMagnitude() == 0) n = Perpendicular(in);
        // Mitre joints keep the width across a bend; very sharp bends are limited.
        float cosHalf = Vec2::Dot(n, Perpendicular(in));
        // cosHalf is the cosine of half the bend: a right-angled bend gives 1 / 0.707 = 1.41 times
        // the width, and from 120 degrees on the factor stays at 2.
        float miter = 1.0f / std::max(cosHalf, 0.5f);
        float t = total > 0 ? along[i] / total : 0;
        float half = Lerp(startWidth, endWidth, t) * 0.5f * miter;
        Color c = Mix(startColor, endColor, t);
        verts.push_back({context.view.Apply(pts[i] + n * half), c, {}});
        verts.push_back({context.view.Apply(pts[i] - n * half), c, {}});
    }
    std::vector<int> idx;
    idx.reserve((pts.size() - 1) * 6);
    for (int i = 0; i + 1 < static_cast<int>(pts.size()); ++i) {
        int a = 2 * i;
        // Vertices 2i and 2i + 1 are the two sides of point i, so each segment is the quad a, a +
        // 1, a + 3, a + 2 cut into two triangles.
        idx.insert(idx.end(), {a, a + 1, a + 3, a, a + 3, a + 2});
    }
    context.painter.DrawTriangles(nullptr, verts, idx);
}

}  // namespace engine
