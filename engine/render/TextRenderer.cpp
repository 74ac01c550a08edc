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
    if (!raster_ || rasterText_ != text || rasterPixels_ != pixels || rasterAlignment_ != alignment) {
        // The pivot on the left edge, the centre or the right edge is the alignment.
        Vec2 pivot{alignment == TextAlignment::Left ? 0.0f : alignment == TextAlignment::Right ? 1.0f : 0.5f, 0.5f};
        raster_ = Font::Rasterize(text, pixels, fontSize, pivot);
        rasterText_ = text;
        rasterPixels_ = pixels;
        rasterAlignment_ = alignment;
    }
    if (!raster_) return;
    context.DrawSprite(raster_, transform().localToWorldMatrix(), color);
}

}  // namespace engine
