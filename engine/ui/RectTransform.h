#pragma once
// The layout of a UI element, beside its object's Transform. The element's rectangle is placed
// in its parent's rectangle (the nearest ancestor with a RectTransform, or the canvas):
//   anchorMin, anchorMax   fractions of the parent's rectangle; equal anchors pin the element
//                          to a point, different ones stretch it with the parent
//   sizeDelta              the element's size minus the anchors' span
//   pivot                  the point of the element (fractions of its size) that
//                          anchoredPosition places, relative to the anchors' reference point
//   anchoredPosition       offset of the pivot from the point the anchors give it
// The Transform's localScale and localRotation apply about the pivot (a focused button grows
// there, a popup eases in from 0.9 there); its localPosition is not used.
//
// All sizes and positions are canvas units (see Canvas).
#include <array>
#include <cstdint>
#include <string>

#include "engine/core/Affine2.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/ui/Rect.h"

namespace engine {

class Canvas;
class Transform;

class RectTransform : public Component {
public:
    Vec2 anchorMin{0.5f, 0.5f};
    Vec2 anchorMax{0.5f, 0.5f};
    Vec2 anchoredPosition{0, 0};
    Vec2 sizeDelta{100, 100};
    Vec2 pivot{0.5f, 0.5f};

    // The element's rectangle in its own space: the pivot is the origin.
    Rect rect() const;
    Vec2 size() const { return rect().size(); }

    // The nearest ancestor RectTransform that lays this one out; null at the top of a tree.
    RectTransform* parentRect() const;
    // The nearest canvas on this object or above it; null outside any canvas.
    Canvas* canvas() const;

    // Own space -> canvas space, and -> screen points (pixels, lower left origin, y up).
    Affine2 LocalToCanvas() const;
    Affine2 LocalToScreen() const;
    // Screen points -> own space.
    Affine2 ScreenToLocal() const { return LocalToScreen().Inverse(); }
    // The rectangle's corners in screen points: lower left, upper left, upper right, lower right.
    std::array<Vec2, 4> GetWorldCorners() const;
    // The smallest screen rectangle around the corners.
    Rect ScreenBounds() const;

    // Layout helpers.
    // Pins the element's pivot to one anchor point of the parent with a fixed size.
    void SetAnchored(Vec2 anchor, Vec2 position, Vec2 size, Vec2 pivotPoint = {0.5f, 0.5f});
    // Stretches the element over its parent's rectangle with edge insets (left/bottom, right/top).
    void Stretch(Vec2 insetMin = {0, 0}, Vec2 insetMax = {0, 0});
    Vec2 offsetMin() const;  // lower left corner relative to the lower left anchor
    Vec2 offsetMax() const;  // upper right corner relative to the upper right anchor
    void SetOffsets(Vec2 min, Vec2 max);

private:
    // Who lays this element out, looked up again only after an object tree changed (a layout
    // asks for its rectangles every frame, and the walk up the tree was most of their cost).
    struct Links {
        RectTransform* parent = nullptr;  // parentRect()
        Canvas* own = nullptr;            // a canvas on this very object
        Canvas* canvas = nullptr;         // canvas()
    };
    const Links& links() const;
    // The parent's rectangle in the parent's own space.
    Rect ParentRect() const;
    // The parent's rectangle in the parent's own space, and the parent's own -> canvas map.
    void ParentFrame(Rect& parentRect, Affine2& parentToCanvas) const;
    // This element's pivot in the parent's own space, for a parent rectangle.
    Vec2 PivotPosition(const Rect& parentRect) const;
    Vec2 SizeIn(const Rect& parentRect) const;

    mutable Links links_;
    mutable uint64_t linksAtVersion_ = ~uint64_t{0};  // a version no tree has
};

// A new UI object: a child of `parent` (or a root of the scene being built) with a RectTransform.
RectTransform* CreateUiObject(std::string name, Transform* parent);

}  // namespace engine
