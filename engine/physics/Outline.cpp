/*
 * Prepares polygon outlines for Box2D and answers whether a point lies in one. A solid outline
 * goes through Clean and then ConvexPieces, which works on corner indices into one
 * counter-clockwise copy: it cuts off triangles, joins them with TryMerge and turns the indices
 * back into points at the end. LeftTurn and Straight share a tolerance relative to the edge
 * lengths, so small and large outlines are judged alike. Contains and AsAlignedBox read an outline
 * as it is, without cleaning. Nothing is kept between calls.
 */
#include "engine/physics/Outline.h"

#include <algorithm>
#include <cmath>

namespace engine::outline {
namespace {

// Positive when b lies to the left of the line from o through a: (0,0), (1,0), (0,1) gives 1.
float Cross(Vec2 o, Vec2 a, Vec2 b) { return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x); }

// Whether the turn o -> a -> b is a left turn, with a tolerance relative to the edge lengths so
// that nearly straight corners count as straight.
bool LeftTurn(Vec2 o, Vec2 a, Vec2 b) {
    float c = Cross(o, a, b);
    float scale = Vec2::Distance(o, a) * Vec2::Distance(a, b);
    // Edges 2 and 3 long need a cross product above 6e-6. A repeated point gives 0 > 0, so it is
    // no left turn, while Straight accepts it.
    return c > 1e-6f * scale;
}

bool Straight(Vec2 o, Vec2 a, Vec2 b) {
    float c = Cross(o, a, b);
    float scale = Vec2::Distance(o, a) * Vec2::Distance(a, b);
    return std::abs(c) <= 1e-6f * scale;
}

// Inside or on the edges of the counter-clockwise triangle abc.
bool InTriangle(Vec2 p, Vec2 a, Vec2 b, Vec2 c) {
    return Cross(a, b, p) >= 0 && Cross(b, c, p) >= 0 && Cross(c, a, p) >= 0;
}

bool IsConvex(const std::vector<int>& piece, const std::vector<Vec2>& v) {
    size_t n = piece.size();
    for (size_t i = 0; i < n; ++i) {
        Vec2 a = v[piece[i]], b = v[piece[(i + 1) % n]], c = v[piece[(i + 2) % n]];
        if (!LeftTurn(a, b, c) && !Straight(a, b, c)) return false;
    }
    return true;
}

// Joins two pieces across their shared edge, if they share one and the union is convex and
// small enough.
bool TryMerge(const std::vector<int>& p, const std::vector<int>& q, const std::vector<Vec2>& v, size_t maxVertices,
              std::vector<int>& merged) {
    // The two shared corners count once: two triangles make 4 corners, two quads 6.
    if (p.size() + q.size() - 2 > maxVertices) return false;
    for (size_t i = 0; i < p.size(); ++i) {
        int a = p[i], b = p[(i + 1) % p.size()];
        for (size_t j = 0; j < q.size(); ++j) {
            // Both pieces run counter-clockwise, so the edge that is a to b in p must be b to a in
            // q.
            if (q[j] != b || q[(j + 1) % q.size()] != a) continue;
            merged.clear();
            // With p = {0,1,2} and q = {0,2,3} the shared edge is 2 to 0, and the result is
            // {0,1,2} followed by 3.
            for (size_t k = 0; k < p.size(); ++k) merged.push_back(p[(i + 1 + k) % p.size()]);  // b ... a
            for (size_t k = 2; k < q.size(); ++k) merged.push_back(q[(j + k) % q.size()]);      // after a, before b
            // When this is false, merged holds a rejected union that the caller must not use.
            return IsConvex(merged, v);
        }
    }
    return false;
}

}  // namespace

float SignedArea2(const std::vector<Vec2>& points) {
    float area = 0;
    for (size_t i = 0, n = points.size(); i < n; ++i) {
        Vec2 a = points[i], b = points[(i + 1) % n];
        area += a.x * b.y - b.x * a.y;
    }
    return area;
}

std::vector<Vec2> Clean(const std::vector<Vec2>& points, float minDistance) {
    std::vector<Vec2> out;
    // Distance is measured from the last point kept: with a minimum of 1, x = 0, 0.6, 1.2 keeps 0
    // and 1.2.
    for (Vec2 p : points)
        if (out.empty() || Vec2::Distance(out.back(), p) >= minDistance) out.push_back(p);
    while (out.size() > 1 && Vec2::Distance(out.back(), out.front()) < minDistance) out.pop_back();
    // Dropping one straight point can make its neighbour straight; repeat until none is left.
    for (bool changed = true; changed && out.size() >= 3;) {
        changed = false;
        for (size_t i = 0; i < out.size() && out.size() >= 3; ++i) {
            size_t n = out.size();
            if (Straight(out[(i + n - 1) % n], out[i], out[(i + 1) % n])) {
                out.erase(out.begin() + static_cast<long>(i));
                changed = true;
                // The next point has moved into slot i, so the step back makes the loop look there
                // again; at 0 the unsigned index wraps and ++i brings it back to 0.
                --i;
            }
        }
    }
    return out;
}

std::vector<std::vector<Vec2>> ConvexPieces(const std::vector<Vec2>& points, int maxVertices, bool* complete) {
    if (complete) *complete = true;
    std::vector<Vec2> v = points;
    if (v.size() < 3) return {};
    // From here on a left turn means a convex corner, the only kind that can be an ear.
    if (SignedArea2(v) < 0) std::reverse(v.begin(), v.end());

    // Ear clipping.
    std::vector<int> ring(v.size());
    for (size_t i = 0; i < ring.size(); ++i) ring[i] = static_cast<int>(i);
    std::vector<std::vector<int>> pieces;
    // Each round removes one corner, so a simple outline of 5 gives two ears here and a last
    // triangle below.
    while (ring.size() > 3) {
        bool clipped = false;
        size_t n = ring.size();
        for (size_t i = 0; i < n; ++i) {
            int ia = ring[(i + n - 1) % n], ib = ring[i], ic = ring[(i + 1) % n];
            Vec2 a = v[ia], b = v[ib], c = v[ic];
            if (!LeftTurn(a, b, c)) continue;
            bool empty = true;
            for (int k : ring) {
                if (k == ia || k == ib || k == ic) continue;
                // InTriangle counts the border as inside, so another corner at the same place as
                // a, b or c would block this ear for good.
                if (v[k] == a || v[k] == b || v[k] == c) continue;
                if (InTriangle(v[k], a, b, c)) {
                    empty = false;
                    break;
                }
            }
            if (!empty) continue;
            pieces.push_back({ia, ib, ic});
            ring.erase(ring.begin() + static_cast<long>(i));
            clipped = true;
            break;
        }
        if (!clipped) {
            if (complete) *complete = false;
            break;
        }
    }
    if (ring.size() == 3 && LeftTurn(v[ring[0]], v[ring[1]], v[ring[2]])) pieces.push_back(ring);

    // Merge neighbours while the union stays convex.
    size_t limit = static_cast<size_t>(std::max(3, maxVertices));
    std::vector<int> merged;
    // Starts over after each merge, because the erase shifts the indices; every merge leaves one
    // piece fewer, so this ends.
    for (bool changed = true; changed;) {
        changed = false;
        for (size_t i = 0; i < pieces.size() && !changed; ++i)
            for (size_t j = i + 1; j < pieces.size() && !changed; ++j)
                if (TryMerge(pieces[i], pieces[j], v, limit, merged)) {
                    pieces[i] = merged;
                    pieces.erase(pieces.begin() + static_cast<long>(j));
                    changed = true;
                }
    }

    std::vector<std::vector<Vec2>> out;
    out.reserve(pieces.size());
    for (auto& piece : pieces) {
        std::vector<Vec2> poly;
        poly.reserve(piece.size());
        for (int k : piece) poly.push_back(v[k]);
        out.push_back(std::move(poly));
    }
    return out;
}

bool Contains(const std::vector<Vec2>& points, Vec2 p) {
    bool inside = false;
    for (size_t i = 0, n = points.size(), j = n - 1; i < n; j = i++) {
        Vec2 a = points[i], b = points[j];
        // An edge counts only if exactly one end is above p, so a corner shared by two edges is
        // not counted twice and a level edge never reaches the division by b.y - a.y.
        if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x) inside = !inside;
    }
    return inside;
}

bool AsAlignedBox(const std::vector<Vec2>& points, AlignedBox& box) {
    if (points.size() != 4) return false;
    // Each side keeps one coordinate, and the sides turn between the two axes.
    for (size_t i = 0; i < 4; ++i) {
        Vec2 a = points[i], b = points[(i + 1) % 4], c = points[(i + 2) % 4];
        bool vertical = a.x == b.x, horizontal = a.y == b.y;
        // Equal flags mean a slanted side (neither) or a side of no length (both).
        if (vertical == horizontal) return false;
        if (vertical ? b.y != c.y : b.x != c.x) return false;
    }
    // Corners 0 and 2 are opposite each other, whichever corner the outline starts from and
    // whichever way it winds.
    box.lo = {std::min(points[0].x, points[2].x), std::min(points[0].y, points[2].y)};
    box.hi = {std::max(points[0].x, points[2].x), std::max(points[0].y, points[2].y)};
    return box.lo.x < box.hi.x && box.lo.y < box.hi.y;
}

}  // namespace engine::outline
