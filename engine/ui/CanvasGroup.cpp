/*
 * Combines the enabled groups from an object up to the top of its hierarchy, multiplying alphas
 * and requiring each flag to be true.
 */
#include "engine/ui/CanvasGroup.h"

#include "engine/core/GameObject.h"

namespace engine {
namespace {
template <class F>
void ForEachGroup(const GameObject& object, F&& f) {
    for (const Transform* t = &object.transform(); t; t = t->parent())
        for (CanvasGroup* g : t->gameObject().GetComponents<CanvasGroup>())
            if (g->enabled()) f(*g);
}
}  // namespace

float CanvasGroup::AlphaOf(const GameObject& object) {
    // Without a group the picture stays fully opaque; a group of 0.5 inside another of 0.5 gives
    // 0.25.
    float a = 1;
    ForEachGroup(object, [&](const CanvasGroup& g) { a *= g.alpha; });
    return a;
}

bool CanvasGroup::InteractableOf(const GameObject& object) {
    bool on = true;
    ForEachGroup(object, [&](const CanvasGroup& g) { on = on && g.interactable; });
    return on;
}

bool CanvasGroup::BlocksRaycastsOf(const GameObject& object) {
    bool on = true;
    ForEachGroup(object, [&](const CanvasGroup& g) { on = on && g.blocksRaycasts; });
    return on;
}

}  // namespace engine
