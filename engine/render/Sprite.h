#pragma once
// A picture: premultiplied ARGB32 pixels (cairo's layout, top row first), a scale in pixels per
// world unit and a pivot. Sprites are immutable once made and shared between renderers; the
// drawing backend keeps one texture per sprite.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <cairo.h>

#include "engine/core/Math.h"

namespace engine {

class Sprite {
public:
    using DrawFunction = std::function<void(cairo_t*, int width, int height)>;

    // Sides beyond this are refused: a picture that large is a bug, not art.
    static constexpr int MaximumSide = 8192;

    // Draws a picture with cairo onto a transparent w x h canvas. The pivot is where the
    // object's position sits, in fractions of the picture from its lower left corner ((0.5, 0.5)
    // is the centre). Returns null (and logs) for a size that is not positive or too large.
    static std::shared_ptr<Sprite> Draw(int w, int h, float pixelsPerUnit, const DrawFunction& draw,
                                        Vec2 pivot = {0.5f, 0.5f});
    // From finished premultiplied ARGB32 pixels, w * h of them, top row first.
    static std::shared_ptr<Sprite> FromPixels(int w, int h, float pixelsPerUnit, std::vector<uint32_t> pixels,
                                              Vec2 pivot = {0.5f, 0.5f});

    int width() const { return width_; }
    int height() const { return height_; }
    float pixelsPerUnit() const { return pixelsPerUnit_; }
    Vec2 pivot() const { return pivot_; }
    // Size in world units: pixels / pixelsPerUnit.
    Vec2 size() const { return {width_ / pixelsPerUnit_, height_ / pixelsPerUnit_}; }
    // The picture's lower left corner relative to the pivot, in world units.
    Vec2 origin() const { return {-pivot_.x * size().x, -pivot_.y * size().y}; }

    const std::vector<uint32_t>& pixels() const { return pixels_; }
    // Premultiplied ARGB32 of pixel (x, y), y counted from the top row; 0 outside.
    uint32_t PixelAt(int x, int y) const;
    // Opacity 0..1 at a point given in world units relative to the pivot (the sprite's own
    // space, before the object's transform); 0 outside the picture.
    float AlphaAtLocal(Vec2 local) const;

    // Unique for the process; the backend's texture cache keys on it.
    uint64_t id() const { return id_; }

    Sprite(int w, int h, float pixelsPerUnit, std::vector<uint32_t> pixels, Vec2 pivot);

private:
    int width_;
    int height_;
    float pixelsPerUnit_;
    Vec2 pivot_;
    std::vector<uint32_t> pixels_;
    uint64_t id_;
};

}  // namespace engine
