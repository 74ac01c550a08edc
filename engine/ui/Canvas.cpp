/*
 * Works out a canvas's scale and numbers its graphics for drawing. Layout questions climb to the
 * root canvas, whose settings and the screen size give the scale factor, and size() divides the
 * screen by it. Update compares stored versions and renumbers the tree through Number when
 * something changed. The root lookup is cached against the global hierarchy version, the numbering
 * against this object's own tree version.
 */
#include "engine/ui/Canvas.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/platform/Screen.h"
#include "engine/render/Registry.h"
#include "engine/ui/Graphic.h"

namespace engine {
namespace {

// Numbers the graphics of g and its active descendants in hierarchy order, from `next` on.
void Number(const GameObject& g, const Canvas* owner, int base, int& next) {
    // An inactive object ends the walk for its whole subtree, and its graphics use up no numbers.
    if (!g.activeSelf()) return;
    for (auto& c : g.Components())
        if (auto* graphic = ComponentAs<Graphic>(c.get())) {
            // A canvas of order 2 hands out 20000 to 29999. Graphics past the last number share
            // it, so they cannot spill into the range of the next canvas.
            graphic->sortingOrder = base + std::min(next, Canvas::DrawOrderStride - 1);
            ++next;
        }
    for (const Transform* child : g.transform().children()) {
        const GameObject& c = child->gameObject();
        // A nested canvas orders its own graphics.
        if (auto* nested = c.GetComponent<Canvas>(); nested && nested != owner) continue;
        Number(c, owner, base, next);
    }
}
}  // namespace

Canvas::Canvas() { InstanceList<Canvas>::Add(this); }

Canvas::~Canvas() { InstanceList<Canvas>::Remove(this); }

const std::vector<Canvas*>& Canvas::All() { return InstanceList<Canvas>::Items(); }

float Canvas::ScaleFor(Vec2 screen, Vec2 reference, ScreenMatchMode mode, float match) {
    // A minimised window or an unset reference gives 1, which keeps the logarithms finite and the
    // division in size() valid.
    if (reference.x <= 0 || reference.y <= 0 || screen.x <= 0 || screen.y <= 0) return 1;
    float rx = screen.x / reference.x, ry = screen.y / reference.y;
    switch (mode) {
        case ScreenMatchMode::Expand:
            return std::min(rx, ry);
        case ScreenMatchMode::Shrink:
            return std::max(rx, ry);
        case ScreenMatchMode::ShorterSide:
            // For a 1920 x 1080 reference on a 1080 x 1920 screen this gives 1, where Expand gives
            // 0.5625.
            return std::min(screen.x, screen.y) / std::min(reference.x, reference.y);
        case ScreenMatchMode::MatchWidthOrHeight:
            break;
    }
    // Averaging in log space treats doubling and halving alike.
    float t = Clamp01(match);
    // Ratios of 2 and 0.5 with t = 0.5 blend to 1; a plain average would give 1.25.
    return std::exp2(Lerp(std::log2(rx), std::log2(ry), t));
}

// The climb does not stop at the first canvas found: each higher one replaces root_, so the
// topmost remains.
Canvas* Canvas::rootCanvas() {
    if (rootAtVersion_ == GameObject::HierarchyVersion()) return root_;
    root_ = this;
    for (Transform* t = transform().parent(); t; t = t->parent())
        if (auto* c = t->gameObject().GetComponent<Canvas>()) root_ = c;
    rootAtVersion_ = GameObject::HierarchyVersion();
    return root_;
}

const Canvas* Canvas::rootCanvas() const { return const_cast<Canvas*>(this)->rootCanvas(); }

float Canvas::scaleFactor() const {
    const Canvas* root = rootCanvas();
    if (root->scaleMode == ScaleMode::ConstantPixelSize)
        return root->constantScaleFactor > 0 ? root->constantScaleFactor : 1;
    return ScaleFor({static_cast<float>(Screen::width()), static_cast<float>(Screen::height())},
                    root->referenceResolution, root->screenMatchMode, root->matchWidthOrHeight);
}

Vec2 Canvas::size() const {
    float s = scaleFactor();
    return {static_cast<float>(Screen::width()) / s, static_cast<float>(Screen::height()) / s};
}

Canvas* Canvas::Of(const GameObject& object) {
    for (const Transform* t = &object.transform(); t; t = t->parent())
        if (auto* c = t->gameObject().GetComponent<Canvas>()) return c;
    return nullptr;
}

void Canvas::Update() {
    if (orderedAtVersion_ == gameObject().TreeVersion() && orderedSortingOrder_ == sortingOrder) return;
    RefreshDrawOrder();
}

void Canvas::RefreshDrawOrder() {
    // Storing the version and order marks the numbering as current, so after a direct call the
    // next Update has nothing to do unless something changed again.
    orderedAtVersion_ = gameObject().TreeVersion();
    orderedSortingOrder_ = sortingOrder;
    int next = 0;
    Number(gameObject(), this, sortingOrder * DrawOrderStride, next);
}

void Canvas::RefreshAllDrawOrders() {
    for (Canvas* c : All()) c->RefreshDrawOrder();
}

}  // namespace engine
