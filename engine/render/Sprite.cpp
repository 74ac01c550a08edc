/*
 * Builds sprites as tightly packed 32-bit pixels, either by running a cairo drawing callback or
 * from a ready buffer, and answers pixel and alpha lookups on them. Both factories check the size
 * before constructing, since the constructor does not, and return null when they refuse. The id
 * taken at construction is the key under which the render system caches the sprite's texture.
 */
#include "engine/render/Sprite.h"

#include <atomic>
#include <cmath>
#include <cstring>

#include "engine/core/Log.h"

namespace engine {
namespace {
std::atomic<uint64_t> nextSpriteId{1};

bool SizeAllowed(int w, int h) { return w > 0 && h > 0 && w <= Sprite::MaximumSide && h <= Sprite::MaximumSide; }
}  // namespace

Sprite::Sprite(int w, int h, float pixelsPerUnit, std::vector<uint32_t> pixels, Vec2 pivot)
    : width_(w),
      height_(h),
      pixelsPerUnit_(pixelsPerUnit > 0 ? pixelsPerUnit : 1),
      pivot_(pivot),
      pixels_(std::move(pixels)),
      id_(nextSpriteId++) {
    // Makes the buffer exactly w * h: a short one is padded with transparent pixels and a long one
    // cut, which keeps PixelAt's index in range.
    pixels_.resize(static_cast<size_t>(w) * static_cast<size_t>(h), 0);
}

std::shared_ptr<Sprite> Sprite::Draw(int w, int h, float pixelsPerUnit, const DrawFunction& draw, Vec2 pivot) {
    if (!SizeAllowed(w, h)) {
        Log::Error("Sprite size {0}x{1} refused", w, h);
        return nullptr;
    }
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        Log::Error("Cannot make a {0}x{1} drawing surface", w, h);
        cairo_surface_destroy(surface);
        return nullptr;
    }
    cairo_t* cr = cairo_create(surface);
    if (draw) draw(cr, w, h);
    cairo_destroy(cr);
    cairo_surface_flush(surface);

    std::vector<uint32_t> pixels(static_cast<size_t>(w) * static_cast<size_t>(h));
    const unsigned char* data = cairo_image_surface_get_data(surface);
    int stride = cairo_image_surface_get_stride(surface);
    // Cairo's rows may be padded to its stride, so they are copied one by one; the texture upload
    // expects rows of exactly width * 4 bytes.
    for (int y = 0; y < h; ++y)
        std::memcpy(&pixels[static_cast<size_t>(y) * static_cast<size_t>(w)], data + static_cast<ptrdiff_t>(y) * stride,
                    static_cast<size_t>(w) * sizeof(uint32_t));
    cairo_surface_destroy(surface);
    return std::make_shared<Sprite>(w, h, pixelsPerUnit, std::move(pixels), pivot);
}

std::shared_ptr<Sprite> Sprite::FromPixels(int w, int h, float pixelsPerUnit, std::vector<uint32_t> pixels,
                                           Vec2 pivot) {
    if (!SizeAllowed(w, h)) {
        Log::Error("Sprite size {0}x{1} refused", w, h);
        return nullptr;
    }
    return std::make_shared<Sprite>(w, h, pixelsPerUnit, std::move(pixels), pivot);
}

uint32_t Sprite::PixelAt(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
    return pixels_[static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x)];
}

float Sprite::AlphaAtLocal(Vec2 local) const {
    // Pixel column from the left, row from the top.
    float px = (local.x / size().x + pivot_.x) * static_cast<float>(width_);
    // Local y runs up but rows run down: with pivot 0.5 and height 64, a point a quarter of the
    // size above the pivot gives (1 - 0.75) * 64 = row 16.
    float py = (1.0f - (local.y / size().y + pivot_.y)) * static_cast<float>(height_);
    // Written as a negated test so that NaN also returns 0 before the casts to int.
    if (!(px >= 0 && py >= 0 && px < static_cast<float>(width_) && py < static_cast<float>(height_))) return 0;
    return static_cast<float>(PixelAt(static_cast<int>(px), static_cast<int>(py)) >> 24) / 255.0f;
}

}  // namespace engine
