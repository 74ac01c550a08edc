#pragma once
// A rectangle of one colour over the whole screen, drawn above the world among the screen
// renderers by sortingOrder (the scene overlay's fade is one).
#include "engine/render/Renderer.h"

namespace engine {

class ScreenFill : public Renderer {
public:
    Color color{0, 0, 0, 1};

    RenderSpace space() const override { return RenderSpace::Screen; }
    void Draw(RenderContext& context) override;
};

}  // namespace engine
