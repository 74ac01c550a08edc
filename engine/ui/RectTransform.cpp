/*
 * Works out where an element lies by recursing up its chain of parents on demand. Sizes come from
 * the parent's rectangle, LocalToCanvas chains the parent's map with the element's own placement,
 * and LocalToScreen adds the canvas scale. The recursion ends at a canvas or where no
 * RectTransform is found above. Only the links to parent and canvas are cached, so a changed
 * layout field shows in the next query.
 */
#include "engine/ui/RectTransform.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/platform/Screen.h"
#include "engine/ui/Canvas.h"

namespace engine {
namespace {
// The canvas's own rectangle: the whole screen in canvas units, origin at the lower left.
Rect CanvasRect(const Canvas* canvas) {
    if (canvas) return canvas->rect();
    // Outside a canvas one unit is one screen pixel, which matches the scale of 1 in
    // LocalToScreen.
    return {0, 0, static_cast<float>(Screen::width()), static_cast<float>(Screen::height())};
}
}  // namespace

const RectTransform::Links& RectTransform::links() const {
    // The cached pointers hold for one hierarchy version only, so whatever changes which
    // components lie above must also change that version.
    if (linksAtVersion_ == GameObject::HierarchyVersion()) return links_;
    links_ = {};
    links_.own = gameObject().GetComponent<Canvas>();
    links_.canvas = links_.own ? links_.own : Canvas::Of(gameObject());
    // A canvas is the top of its layout: what lies above it does not place it.
    if (!links_.own) {
        for (const Transform* t = transform().parent(); t; t = t->parent()) {
            // The RectTransform is looked for before the canvas, so a canvas object that has one
            // becomes the parent. A canvas without one ends the walk with no parent, and its own
            // rectangle is used instead.
            if (auto* r = t->gameObject().GetComponent<RectTransform>()) {
                links_.parent = r;
                break;
            }
            if (t->gameObject().GetComponent<Canvas>()) break;
        }
    }
    linksAtVersion_ = GameObject::HierarchyVersion();
    return links_;
}

RectTransform* RectTransform::parentRect() const { return links().parent; }

Canvas* RectTransform::canvas() const { return links().canvas; }

Rect RectTransform::ParentRect() const {
    const Links& l = links();
    // The canvas itself, or an element directly under a canvas without a RectTransform.
    return l.parent ? l.parent->rect() : CanvasRect(l.canvas);
}

void RectTransform::ParentFrame(Rect& parentRect, Affine2& parentToCanvas) const {
    if (RectTransform* p = links().parent) {
        parentRect = p->rect();
        parentToCanvas = p->LocalToCanvas();
        return;
    }
    parentRect = CanvasRect(links().canvas);
    // With no parent element the parent's space is canvas space itself, so the map is the
    // identity.
    parentToCanvas = Affine2{};
}

Vec2 RectTransform::SizeIn(const Rect& parent) const {
    // Anchors at 0.25 and 0.75 in a parent 800 wide span 400; a sizeDelta of -20 then gives 380.
    // With equal anchors the span is zero and sizeDelta is the size.
    Vec2 span{(anchorMax.x - anchorMin.x) * parent.width, (anchorMax.y - anchorMin.y) * parent.height};
    return span + sizeDelta;
}

Vec2 RectTransform::PivotPosition(const Rect& parent) const {
    // The pivot fraction also picks the reference point between the anchors. Anchors 0 and 1 over
    // a parent from -400 to 400, with pivot 0.5, give 0 before anchoredPosition is added.
    Vec2 lo = parent.PointAt(anchorMin), hi = parent.PointAt(anchorMax);
    return Vec2{Lerp(lo.x, hi.x, pivot.x), Lerp(lo.y, hi.y, pivot.y)} + anchoredPosition;
}

Rect RectTransform::rect() const {
    if (const Links& l = links(); l.own) {
        // A canvas is as large as the screen allows, whatever its own fields say.
        Rect c = CanvasRect(l.own);
        // The pivot is the origin, so a width of 100 with pivot 0.5 runs from -50 to 50.
        return {-pivot.x * c.width, -pivot.y * c.height, c.width, c.height};
    }
    Vec2 s = SizeIn(ParentRect());
    return {-pivot.x * s.x, -pivot.y * s.y, s.x, s.y};
}

Affine2 RectTransform::LocalToCanvas() const {
    const Transform& t = transform();
    // A canvas ignores its own anchors, position, rotation and scale. Only the shift from pivot to
    // lower left corner remains: pivot 0.5 in 1920 by 1080 gives (960, 540).
    if (Canvas* c = links().own) {
        Rect r = CanvasRect(c);
        return Affine2::Translation({pivot.x * r.width, pivot.y * r.height});
    }
    Rect parent;
    Affine2 parentToCanvas;
    ParentFrame(parent, parentToCanvas);
    // The right-hand map acts first: the point is scaled and rotated about the pivot, moved into
    // the parent's space, then carried on to the canvas.
    return parentToCanvas * Affine2::TRS(PivotPosition(parent), t.localRotation(), t.localScale());
}

Affine2 RectTransform::LocalToScreen() const {
    Canvas* c = canvas();
    float s = c ? c->scaleFactor() : 1.0f;
    // The scale comes last, so it multiplies positions as well as sizes: (100, 50) at factor 2
    // lands on pixel (200, 100).
    return Affine2::Scale({s, s}) * LocalToCanvas();
}

std::array<Vec2, 4> RectTransform::GetWorldCorners() const {
    Rect r = rect();
    Affine2 m = LocalToScreen();
    return {m.Apply({r.xMin(), r.yMin()}), m.Apply({r.xMin(), r.yMax()}), m.Apply({r.xMax(), r.yMax()}),
            m.Apply({r.xMax(), r.yMin()})};
}

Rect RectTransform::ScreenBounds() const {
    // Rotation can put each corner at an extreme, so all four are compared. A square of side 100
    // turned by 45 degrees gets bounds about 141 wide.
    auto c = GetWorldCorners();
    float x0 = c[0].x, x1 = c[0].x, y0 = c[0].y, y1 = c[0].y;
    for (const Vec2& p : c) {
        x0 = std::min(x0, p.x);
        x1 = std::max(x1, p.x);
        y0 = std::min(y0, p.y);
        y1 = std::max(y1, p.y);
    }
    return {x0, y0, x1 - x0, y1 - y0};
}

void RectTransform::SetAnchored(Vec2 anchor, Vec2 position, Vec2 size, Vec2 pivotPoint) {
    anchorMin = anchorMax = anchor;
    pivot = pivotPoint;
    anchoredPosition = position;
    sizeDelta = size;
}

void RectTransform::Stretch(Vec2 insetMin, Vec2 insetMax) {
    anchorMin = {0, 0};
    anchorMax = {1, 1};
    // Insets count inwards, so the upper one is negated. Insets of 10 and 20 in a width of 800
    // give a sizeDelta of -30 and edges at 10 and 780.
    SetOffsets(insetMin, -insetMax);
}

Vec2 RectTransform::offsetMin() const { return anchoredPosition - Vec2{sizeDelta.x * pivot.x, sizeDelta.y * pivot.y}; }

Vec2 RectTransform::offsetMax() const {
    return anchoredPosition + Vec2{sizeDelta.x * (1 - pivot.x), sizeDelta.y * (1 - pivot.y)};
}

void RectTransform::SetOffsets(Vec2 min, Vec2 max) {
    sizeDelta = max - min;
    // Uses the sizeDelta just set and the current pivot, as offsetMin and offsetMax do in reverse.
    // The pivot must be chosen first, because changing it later moves the edges.
    anchoredPosition = min + Vec2{sizeDelta.x * pivot.x, sizeDelta.y * pivot.y};
}

RectTransform* CreateUiObject(std::string name, Transform* parent) {
    GameObject* g = CreateGameObject(std::move(name), parent);
    return g->AddComponent<RectTransform>();
}

}  // namespace engine
