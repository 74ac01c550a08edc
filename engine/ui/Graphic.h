#pragma once
// The base of everything a canvas draws: a screen renderer placed by the RectTransform on its
// object, tinted by its colour, by the state of the control it belongs to (a greyed-out toggle)
// and by the alpha of the canvas groups above it. A graphic with raycastTarget on takes pointer
// presses inside its rectangle (see GraphicRaycaster).
#include <memory>

#include "engine/render/Renderer.h"
#include "engine/ui/Rect.h"

namespace engine {

class Canvas;
class RectTransform;
class Sprite;

class Graphic : public Renderer {
public:
    Color color{1, 1, 1, 1};
    bool raycastTarget = true;
    // Set by the control the graphic shows (normal, selected, pressed, disabled).
    Color stateTint{1, 1, 1, 1};

    RenderSpace space() const override { return RenderSpace::Screen; }

    RectTransform* rectTransform() const;
    Canvas* canvas() const;

    // Whether a press at this screen point lands on the graphic.
    virtual bool Raycast(Vec2 screenPoint) const;
    // colour x state tint, with the canvas groups' alpha.
    Color DrawColor() const;

    void Draw(RenderContext& context) final;

protected:
    // Draws the graphic: `toPixels` maps the element's own space (canvas units, pivot at the
    // origin) to the backend's pixels; `local` is its rectangle there.
    virtual void OnDraw(RenderContext& context, const Affine2& toPixels, const Rect& local, Color color) = 0;

    // A quad over `area` (own space) showing the part `uv` of the sprite (u right, v up,
    // fractions of the picture), or a plain colour without a sprite.
    static void DrawQuad(RenderContext& context, const std::shared_ptr<const Sprite>& sprite, const Affine2& toPixels,
                         const Rect& area, const Rect& uv, Color color);
};

}  // namespace engine
