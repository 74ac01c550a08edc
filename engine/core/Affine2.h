#pragma once
// A 2D affine map, x' = a*x + c*y + tx, y' = b*x + d*y + ty: an object's placement through its
// whole transform chain, and the camera's view.
#include <cmath>
#include <numbers>

#include "engine/core/Math.h"

namespace engine {

struct Affine2 {
    float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

    static Affine2 Translation(Vec2 t) { return {1, 0, 0, 1, t.x, t.y}; }
    static Affine2 Scale(Vec2 s) { return {s.x, 0, 0, s.y, 0, 0}; }
    // Translation * rotation (degrees, counter-clockwise) * scale, as a transform composes.
    static Affine2 TRS(Vec2 t, float degrees, Vec2 s) {
        float r = degrees * std::numbers::pi_v<float> / 180.0f;
        // Most placements are not turned, and every world position multiplies its chain's: an
        // unturned one skips the sine and cosine, whose values there (1, and the zero with its
        // sign) it already knows.
        float cs = r == 0 ? 1.0f : std::cos(r), sn = r == 0 ? r : std::sin(r);
        return {cs * s.x, sn * s.x, -sn * s.y, cs * s.y, t.x, t.y};
    }
    Affine2 operator*(const Affine2& o) const {
        return {a * o.a + c * o.b, b * o.a + d * o.b,        a * o.c + c * o.d,
                b * o.c + d * o.d, a * o.tx + c * o.ty + tx, b * o.tx + d * o.ty + ty};
    }
    Vec2 Apply(Vec2 v) const { return {a * v.x + c * v.y + tx, b * v.x + d * v.y + ty}; }
    // Applies only the linear part (directions, sizes).
    Vec2 ApplyVector(Vec2 v) const { return {a * v.x + c * v.y, b * v.x + d * v.y}; }
    float Determinant() const { return a * d - b * c; }
    // The inverse map; a degenerate map (zero scale) inverts to zero.
    Affine2 Inverse() const {
        float det = Determinant();
        if (std::abs(det) < 1e-12f) return {0, 0, 0, 0, 0, 0};
        float ia = d / det, ib = -b / det, ic = -c / det, id = a / det;
        return {ia, ib, ic, id, -(ia * tx + ic * ty), -(ib * tx + id * ty)};
    }
};

}  // namespace engine
