#pragma once
// The project's font: one that fontconfig finds and that really covers both Latin and Chinese
// (fontconfig silently falls back to a Latin-only font otherwise), opened through SDL_ttf at the
// pixel sizes asked for. Text is rasterised into sprites.
#include <memory>
#include <string>

#include "engine/core/Math.h"
#include "engine/render/Sprite.h"

namespace engine {

class Font {
public:
    // The path of the font file; empty when no installed font covers 中 (logged once).
    static const std::string& Path();
    // White text on transparent, set at `pixelSize` pixels to the em, as a sprite of
    // pixelsPerUnit = pixelSize / lineHeight, so that the em is lineHeight world units tall.
    // Lines break at '\n' and are aligned as the pivot's x says (0 left, 1 right, else centred).
    // Null for empty text or when no font can be opened.
    static std::shared_ptr<Sprite> Rasterize(const std::string& utf8, int pixelSize, float lineHeight = 1.0f,
                                             Vec2 pivot = {0.5f, 0.5f});
    // Size in pixels of a line of text at pixelSize; zero when no font is available.
    static Vec2 Measure(const std::string& utf8, int pixelSize);
};

}  // namespace engine
