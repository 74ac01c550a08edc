#pragma once
// An axis-aligned rectangle: lower left corner (x, y) and size, in one space (y up).
#include "engine/core/Math.h"

namespace engine {

struct Rect {
    float x = 0, y = 0, width = 0, height = 0;

    constexpr Rect() = default;
    constexpr Rect(float x_, float y_, float w, float h) : x(x_), y(y_), width(w), height(h) {}

    constexpr float xMin() const { return x; }
    constexpr float yMin() const { return y; }
    constexpr float xMax() const { return x + width; }
    constexpr float yMax() const { return y + height; }
    constexpr Vec2 min() const { return {x, y}; }
    constexpr Vec2 max() const { return {x + width, y + height}; }
    constexpr Vec2 size() const { return {width, height}; }
    constexpr Vec2 center() const { return {x + width / 2, y + height / 2}; }
    // The point at fractions (u, v) of the rectangle from its lower left corner.
    constexpr Vec2 PointAt(Vec2 uv) const { return {x + uv.x * width, y + uv.y * height}; }

    // Edges count as inside, so that neighbouring rectangles leave no gap between them.
    constexpr bool Contains(Vec2 p) const { return p.x >= xMin() && p.x <= xMax() && p.y >= yMin() && p.y <= yMax(); }
    constexpr bool operator==(const Rect&) const = default;
};

}  // namespace engine
