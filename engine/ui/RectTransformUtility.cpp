/*
 * Carries screen points into a rectangle's own space by inverting its map to the screen. The
 * containment test builds on that conversion, and the camera overloads forward to the plain ones,
 * so they give the same answers.
 */
#include "engine/ui/RectTransformUtility.h"

#include <cmath>

#include "engine/ui/RectTransform.h"

namespace engine {

bool RectTransformUtility::ScreenPointToLocalPointInRectangle(const RectTransform& rect, Vec2 screenPoint,
                                                              Vec2& localPoint) {
    Affine2 m = rect.LocalToScreen();
    // A zero scale on the element or on an ancestor in its chain makes the determinant zero, and
    // such a map has no inverse.
    if (std::abs(m.Determinant()) < 1e-12f) return false;
    localPoint = m.Inverse().Apply(screenPoint);
    return true;
}

bool RectTransformUtility::ScreenPointToLocalPointInRectangle(const RectTransform& rect, Vec2 screenPoint,
                                                              const Camera*, Vec2& localPoint) {
    return ScreenPointToLocalPointInRectangle(rect, screenPoint, localPoint);
}

bool RectTransformUtility::RectangleContainsScreenPoint(const RectTransform& rect, Vec2 screenPoint) {
    Vec2 local;
    // The conversion must run first because it fills local. Testing in own space respects
    // rotation, which the upright ScreenBounds would not.
    return ScreenPointToLocalPointInRectangle(rect, screenPoint, local) && rect.rect().Contains(local);
}

bool RectTransformUtility::RectangleContainsScreenPoint(const RectTransform& rect, Vec2 screenPoint, const Camera*) {
    return RectangleContainsScreenPoint(rect, screenPoint);
}

}  // namespace engine
