#pragma once
// Screen points and UI rectangles. Every canvas is a screen-space overlay, so no camera takes
// part; the overloads with a camera exist for callers written against camera-space canvases
// and ignore it.
#include "engine/core/Math.h"

namespace engine {

class Camera;
class RectTransform;

class RectTransformUtility {
public:
    // The screen point (pixels, lower left origin) in the rectangle's own coordinates, whose
    // origin is its pivot. False, with localPoint untouched, when the rectangle is degenerate
    // (zero scale) and no point maps into it.
    static bool ScreenPointToLocalPointInRectangle(const RectTransform& rect, Vec2 screenPoint, Vec2& localPoint);
    static bool ScreenPointToLocalPointInRectangle(const RectTransform& rect, Vec2 screenPoint, const Camera* camera,
                                                   Vec2& localPoint);
    // Whether the screen point lies inside the rectangle (edges included).
    static bool RectangleContainsScreenPoint(const RectTransform& rect, Vec2 screenPoint);
    static bool RectangleContainsScreenPoint(const RectTransform& rect, Vec2 screenPoint, const Camera* camera);
};

}  // namespace engine
