#pragma once
// Text in the world: a UTF-8 string set in the project's font (Latin and Chinese), fontSize
// world units to the em (a line is a little taller), aligned about the object's position
// (horizontally by `alignment`, vertically centred). Lines break at '\n'.
#include <memory>
#include <string>

#include "engine/render/Renderer.h"
#include "engine/render/Sprite.h"

namespace engine {

enum class TextAlignment { Left, Center, Right };

class TextRenderer : public Renderer {
public:
    std::string text;
    float fontSize = 0.5f;  // world units
    Color color;
    TextAlignment alignment = TextAlignment::Center;

    void Draw(RenderContext& context) override;

private:
    // The rasterised text for the last string and pixel size drawn.
    std::shared_ptr<Sprite> raster_;
    std::string rasterText_;
    int rasterPixels_ = 0;
    TextAlignment rasterAlignment_ = TextAlignment::Center;
};

}  // namespace engine
