#pragma once
// The base of everything that draws. A renderer holds state; the render system asks each visible
// renderer to draw itself through a Painter once per frame, world renderers first (through the
// main camera) in sortingOrder order, ties in creation order, then screen renderers (overlay
// fills, UI) in their own sortingOrder order. A headless run never draws.
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "engine/core/Affine2.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Math.h"

namespace engine {

class Sprite;

// One corner of a triangle handed to the backend: a point in screen pixels (origin at the
// top left, y down), a straight (not premultiplied) colour that multiplies the sprite, and a
// texture coordinate in 0..1 (u to the right, v down).
struct Vertex {
    Vec2 position;
    Color color;
    Vec2 uv;
};

// What the backend offers renderers.
class Painter {
public:
    virtual ~Painter() = default;
    virtual int width() const = 0;  // pixels
    virtual int height() const = 0;
    // Draws indexed triangles, textured with the sprite, or filled with the vertex colours
    // when the sprite is null. Blending is "over".
    virtual void DrawTriangles(const std::shared_ptr<const Sprite>& sprite, std::span<const Vertex> vertices,
                               std::span<const int> indices) = 0;
};

// One frame's drawing state for renderers.
struct RenderContext {
    Painter& painter;
    Affine2 view;             // world -> screen pixels (identity for screen renderers)
    float pixelsPerUnit = 1;  // screen pixels per world unit

    // The sprite's picture placed by `model` (its object's world matrix), tinted.
    void DrawSprite(const std::shared_ptr<const Sprite>& sprite, const Affine2& model, Color tint, bool flipX = false,
                    bool flipY = false);
    // An axis-aligned rectangle in screen pixels.
    void FillScreenRect(float x, float y, float w, float h, Color color);
};

enum class RenderSpace { World, Screen };

class Renderer : public Component {
public:
    ~Renderer() override;

    int sortingOrder = 0;

    // Drawn this frame: enabled, its object active and live, and not being destroyed.
    bool IsVisible() const;
    uint64_t creationIndex() const { return creationIndex_; }

    virtual RenderSpace space() const { return RenderSpace::World; }
    virtual void Draw(RenderContext& context) = 0;

    // Every renderer that exists, in creation order.
    static const std::vector<Renderer*>& All();

protected:
    Renderer();

private:
    uint64_t creationIndex_;
};

}  // namespace engine
