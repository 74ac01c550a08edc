#pragma once
// Plane geometry for polygon colliders: cleaning an outline, cutting a concave outline into
// convex pieces that Box2D can simulate, and the point-in-outline test.
#include <vector>

#include "engine/core/Math.h"

namespace engine::outline {

// Twice the signed area: positive for a counter-clockwise outline.
float SignedArea2(const std::vector<Vec2>& points);

// The outline without points closer than minDistance to their predecessor (the closing edge
// included) and without points that lie on the straight line through their neighbours.
std::vector<Vec2> Clean(const std::vector<Vec2>& points, float minDistance);

// Convex pieces, counter-clockwise, of at most maxVertices points each, that together cover the
// simple outline (either winding): ear clipping into triangles, then neighbouring pieces merged
// while the union stays convex. An outline that crosses itself yields the pieces found before
// clipping got stuck, and `complete` (if given) is set to false.
std::vector<std::vector<Vec2>> ConvexPieces(const std::vector<Vec2>& points, int maxVertices, bool* complete = nullptr);

// Even-odd rule: inside when a ray from the point crosses the outline an odd number of times.
bool Contains(const std::vector<Vec2>& points, Vec2 p);

// An outline of four corners whose sides run along the axes, by its lower and upper corners.
// For such an outline Contains(points, p) is exactly lo <= p < hi on both axes (points on the
// lower and left sides inside, on the upper and right sides outside), without its divisions.
struct AlignedBox {
    Vec2 lo, hi;
    bool Contains(Vec2 p) const { return p.x >= lo.x && p.x < hi.x && p.y >= lo.y && p.y < hi.y; }
};
// The box an outline is, if it is one.
bool AsAlignedBox(const std::vector<Vec2>& points, AlignedBox& box);

}  // namespace engine::outline
