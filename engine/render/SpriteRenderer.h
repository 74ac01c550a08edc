#pragma once
// Shows a sprite at its object's placement, tinted by `color`. With a mask interaction it shows
// only inside (or only outside) the sprite masks whose range covers its sortingOrder.
#include <array>
#include <memory>
#include <vector>

#include "engine/render/Renderer.h"
#include "engine/render/Sprite.h"

namespace engine {

enum class SpriteMaskInteraction { None, VisibleInsideMask, VisibleOutsideMask };

class SpriteRenderer : public Renderer {
public:
    std::shared_ptr<Sprite> sprite;  // null draws nothing
    Color color;                     // multiplies the picture; alpha fades it
    bool flipX = false;
    bool flipY = false;
    SpriteMaskInteraction maskInteraction = SpriteMaskInteraction::None;
    // The picture's own scale about its pivot, on top of the object's: an effect (a pop, a
    // squash) that must leave the object, and the collider on it, as they are.
    Vec2 pictureScale{1, 1};

    // The picture's corners in world space (lower left, lower right, upper right, upper left);
    // all at the object's position when there is no sprite.
    std::array<Vec2, 4> WorldCorners() const;

    void Draw(RenderContext& context) override;

private:
    // The picture with the masks applied, remade only when sprite, placement or masks change.
    std::shared_ptr<Sprite> masked_;
    std::vector<double> maskKey_;
};

}  // namespace engine
