#include "engine/render/TextRenderer.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/render/Font.h"

namespace engine {

void TextRenderer::Draw(RenderContext& context) {
    if (text.empty() || fontSize <= 0) return;
    // Set at the size it appears on screen, so it stays sharp at every window size.
    Vec2 scale = transform().lossyScale();
    float onScreen = fontSize * std::max(std::abs(scale.y), 1e-4f) * context.pixelsPerUnit;
    int pixels = std::clamp(static_cast<int>(std::lround(onScreen)), 4, 512);
    if (!raster_ || rasterText_ != text || rasterPixels_ != pixels) {
        raster_ = Font::Rasterize(text, pixels, fontSize);
        rasterText_ = text;
        rasterPixels_ = pixels;
    }
    if (!raster_) return;
    // The pivot decides the alignment; the raster is remade with it when that changes.
    Vec2 pivot{alignment == TextAlignment::Left ? 0.0f : alignment == TextAlignment::Right ? 1.0f : 0.5f, 0.5f};
    if (raster_->pivot().x != pivot.x)
        raster_ = Sprite::FromPixels(raster_->width(), raster_->height(), raster_->pixelsPerUnit(), raster_->pixels(), pivot);
    if (!raster_) return;
    context.DrawSprite(raster_, WorldMatrix(transform()), color);
}

}  // namespace engine
