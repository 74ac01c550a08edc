/*
 * Collects the graphics of one layer that lie under a screen point, front to back. The constructor
 * and destructor keep a shared list of the existing raycasters; a query then walks the raycaster's
 * own object tree and drops graphics that are hidden, belong to a nearer raycaster or are let
 * through by a canvas group. A layer that takes no input adds nothing.
 */
#include "engine/ui/GraphicRaycaster.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/render/Registry.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Graphic.h"

namespace engine {
GraphicRaycaster::GraphicRaycaster() { InstanceList<GraphicRaycaster>::Add(this); }

GraphicRaycaster::~GraphicRaycaster() { InstanceList<GraphicRaycaster>::Remove(this); }

const std::vector<GraphicRaycaster*>& GraphicRaycaster::All() { return InstanceList<GraphicRaycaster>::Items(); }

bool GraphicRaycaster::TakesInput() const {
    if (!EngineState().awoken || EngineState().destroyRequested || gameObject().IsDestroyRequested()) return false;
    return isActiveAndEnabled();
}

GraphicRaycaster* GraphicRaycaster::LayerOf(const GameObject& object) {
    for (const Transform* t = &object.transform(); t; t = t->parent())
        if (auto* r = t->gameObject().GetComponent<GraphicRaycaster>()) return r;
    return nullptr;
}

void GraphicRaycaster::Raycast(Vec2 screenPoint, std::vector<Graphic*>& hits) const {
    if (!TakesInput()) return;
    // The vector may already hold hits from other layers, so only the ones added from here on are
    // sorted.
    size_t first = hits.size();
    // Later in the hierarchy draws later, on top: walk backwards so ties keep that order.
    auto graphics = gameObject().GetComponentsInChildren<Graphic>();
    for (auto it = graphics.rbegin(); it != graphics.rend(); ++it) {
        Graphic* g = *it;
        if (!g->IsVisible() || LayerOf(g->gameObject()) != this) continue;
        if (!CanvasGroup::BlocksRaycastsOf(g->gameObject())) continue;
        if (g->Raycast(screenPoint)) hits.push_back(g);
    }
    // With sorting orders 0, 5, 0 for A, B, C in hierarchy order, the walk gives C, B, A and the
    // sort B, C, A.
    std::stable_sort(hits.begin() + static_cast<std::ptrdiff_t>(first), hits.end(),
                     [](const Graphic* a, const Graphic* b) { return a->sortingOrder > b->sortingOrder; });
}

}  // namespace engine
