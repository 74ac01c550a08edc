#pragma once
// The root of a screen-space UI tree. Its children are laid out in canvas units, which the
// canvas maps onto the screen with one scale factor derived from a reference resolution, so a
// layout made for 1920 x 1080 keeps its proportions in a 1280 x 720 window or on a phone.
//
// Canvas space: origin at the lower left of the screen, y up, in canvas units; a screen point
// (pixels, lower left origin) is a canvas point times the scale factor.
//
// Graphics draw in the order of the hierarchy (later siblings on top). The canvas keeps that
// order by giving each of its graphics a renderer sortingOrder of
// sortingOrder * DrawOrderStride + its position in the hierarchy, refreshed in the frame after
// its own object tree changed or its sortingOrder did (not in every frame, nor after a change in
// another tree: walking the UI tree is the costliest thing a frame could do with it).
#include <cstdint>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/ui/Rect.h"

namespace engine {

class GameObject;
class Graphic;

class Canvas : public Component {
public:
    enum class ScaleMode { ConstantPixelSize, ScaleWithScreenSize };
    // How the reference resolution meets a screen of another shape: a blend of the width and
    // height ratios (logarithmic, 0 = width, 1 = height), the smaller ratio (the whole reference
    // area stays visible), the larger one (the reference area fills the screen), or the ratio of
    // the shorter sides (a layout keeps its size when the screen turns to portrait).
    enum class ScreenMatchMode { MatchWidthOrHeight, Expand, Shrink, ShorterSide };

    static constexpr int DrawOrderStride = 10000;

    ScaleMode scaleMode = ScaleMode::ScaleWithScreenSize;
    Vec2 referenceResolution{1920, 1080};
    ScreenMatchMode screenMatchMode = ScreenMatchMode::Expand;
    float matchWidthOrHeight = 0.5f;
    float constantScaleFactor = 1;  // for ConstantPixelSize
    // Among canvases, higher draws on top and takes pointer presses first.
    int sortingOrder = 0;

    Canvas();
    ~Canvas() override;

    // Screen pixels per canvas unit for the current screen (of the root canvas: a canvas
    // nested in another uses its root's scale).
    float scaleFactor() const;
    // The canvas's size in canvas units: the screen divided by the scale factor.
    Vec2 size() const;
    Rect rect() const {
        Vec2 s = size();
        return {0, 0, s.x, s.y};
    }
    Canvas* rootCanvas();
    const Canvas* rootCanvas() const;

    static float ScaleFor(Vec2 screen, Vec2 reference, ScreenMatchMode mode, float matchWidthOrHeight);

    // The nearest canvas on the object or above it; null outside any canvas.
    static Canvas* Of(const GameObject& object);
    static const std::vector<Canvas*>& All();

    // Puts this canvas's graphics into hierarchy order now (each frame does it after a change).
    void RefreshDrawOrder();
    // The same for every canvas; call before drawing a frame outside the engine's loop.
    static void RefreshAllDrawOrders();

    // The numbering decides what is drawn over what, and which graphic a pointer meets first; a
    // run that draws nothing has no pointer either.
    static constexpr bool UpdateServesDrawingOnly = true;
    void Update() override;

private:
    // The tree version the order was last worked out from; it starts at one no tree has.
    uint64_t orderedAtVersion_ = ~uint64_t{0};
    int orderedSortingOrder_ = 0;
    // The root canvas, looked up again only after an object tree changed (every layout
    // question asks for the scale factor, which is the root's).
    Canvas* root_ = nullptr;
    uint64_t rootAtVersion_ = ~uint64_t{0};
};

}  // namespace engine
