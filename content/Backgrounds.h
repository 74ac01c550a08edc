#pragma once
// The warm background of the title screen and the play field, redrawn for the shape it must
// fill, so it covers any window without seams and its dots stay round.
#include <memory>

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {
class Sprite;
}

namespace content {

// On an object with a sprite renderer: fills the main camera's view, wherever it looks.
class ViewBackground : public engine::Component {
public:
    static constexpr bool UpdateServesDrawingOnly = true;
    void Update() override;

private:
    engine::Vec2 drawnFor_;
};

// On a UI image stretched over its canvas: fills the image's rectangle.
class CanvasBackground : public engine::Component {
public:
    static constexpr bool UpdateServesDrawingOnly = true;
    void Update() override;

private:
    engine::Vec2 drawnFor_;
};

}  // namespace content
