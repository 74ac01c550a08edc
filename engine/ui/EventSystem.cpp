#include "engine/ui/EventSystem.h"

#include <algorithm>

#include "engine/ui/Button.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/GraphicRaycaster.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/Scrollbar.h"

namespace engine {

void EventSystem::SetSelectedGameObject(GameObject* object) {
    // A control's select or deselect step may select again; the outer change wins.
    if (selecting_) return;
    GameObject* previous = selected_.Get();
    if (previous == object) return;
    selecting_ = true;
    // Stored before the callbacks run, so a control that asks for the current selection sees the
    // new one.
    selected_ = object;
    if (previous)
        for (Selectable* s : previous->GetComponents<Selectable>()) s->OnDeselect();
    if (object)
        for (Selectable* s : object->GetComponents<Selectable>()) s->OnSelect();
    selecting_ = false;
}

bool EventSystem::IsCovered() const {
    for (GraphicRaycaster* r : GraphicRaycaster::All())
        if (r->coversScreen && r->TakesInput()) return true;
    return false;
}

std::vector<RaycastResult> EventSystem::RaycastAll(Vec2 screenPoint) const {
    std::vector<RaycastResult> out;
    for (GraphicRaycaster* r : GraphicRaycaster::All())
        if (r->coversScreen && r->TakesInput()) {
            // The null graphic marks a covering layer; HandlerOf and PointerDown both rely on it.
            out.push_back({&r->gameObject(), nullptr, r});
            return out;
        }
    struct Hit {
        Graphic* graphic;
        GraphicRaycaster* module;
    };
    std::vector<Hit> hits;
    std::vector<Graphic*> found;
    for (GraphicRaycaster* r : GraphicRaycaster::All()) {
        found.clear();
        r->Raycast(screenPoint, found);
        for (Graphic* g : found) hits.push_back({g, r});
    }
    // Front first: what draws later, then the layer of higher order.
    std::stable_sort(hits.begin(), hits.end(), [](const Hit& a, const Hit& b) {
        // A graphic numbered 10003 comes before one numbered 42. The raycaster's order settles
        // ties, and the stable sort leaves full ties in the order they were found.
        if (a.graphic->sortingOrder != b.graphic->sortingOrder)
            return a.graphic->sortingOrder > b.graphic->sortingOrder;
        return a.module->sortingOrder > b.module->sortingOrder;
    });
    for (const Hit& h : hits) out.push_back({&h.graphic->gameObject(), h.graphic, h.module});
    return out;
}

// Climbs from the front graphic through its parents, so a press on a label inside a button reaches
// the button. A control that is not navigable is passed over and the climb goes on.
Selectable* EventSystem::HandlerOf(const std::vector<RaycastResult>& hits) {
    if (hits.empty() || !hits.front().graphic) return nullptr;
    // The front graphic decides: a control beneath it does not get the press.
    for (const Transform* t = &hits.front().gameObject->transform(); t; t = t->parent())
        for (Selectable* s : t->gameObject().GetComponents<Selectable>())
            if (s->IsNavigable()) return s;
    return nullptr;
}

Selectable* EventSystem::ActiveSelection() const {
    if (IsCovered()) return nullptr;
    GameObject* g = selected_.Get();
    if (!g) return nullptr;
    for (Selectable* s : g->GetComponents<Selectable>())
        if (s->IsNavigable()) return s;
    return nullptr;
}

void EventSystem::Navigate(MoveDirection direction) {
    if (Selectable* s = ActiveSelection()) s->OnMove(direction);
}

void EventSystem::Submit() {
    if (Selectable* s = ActiveSelection()) s->OnSubmit();
}

void EventSystem::PointerDown(Vec2 screenPoint) {
    // Brings hover up to date first. A press still held from before gets this move as a drag and
    // is then released below without a click.
    PointerMove(screenPoint);
    if (Selectable* old = pressed_.Get()) old->OnPointerUp(screenPoint);
    pressed_.Reset();
    auto hits = RaycastAll(screenPoint);
    // Returning here leaves the selection as it was, unlike a press on empty space.
    if (!hits.empty() && !hits.front().graphic) return;  // a covering layer swallows it
    Selectable* target = HandlerOf(hits);
    // A press beside every control lets go of the selection, as a click on empty space does.
    SetSelectedGameObject(target ? &target->gameObject() : nullptr);
    if (!target) return;
    // Set before the callback, so pointerPress() already names the control inside OnPointerDown.
    pressed_ = target;
    target->OnPointerDown(screenPoint);
}

void EventSystem::PointerMove(Vec2 screenPoint) {
    Selectable* over = HandlerOf(RaycastAll(screenPoint));
    if (over != hovered_.Get()) {
        if (Selectable* old = hovered_.Get()) old->OnPointerExit();
        hovered_ = over;
        if (over) over->OnPointerEnter();
    }
    // The drag follows the pressed control even when the pointer has left it, which lets a control
    // track movement outside its own area.
    if (Selectable* p = pressed_.Get()) p->OnDrag(screenPoint);
}

void EventSystem::PointerUp(Vec2 screenPoint) {
    Selectable* target = pressed_.Get();
    // Cleared before the callbacks, so pointerPress() no longer reports this control during its
    // release and click.
    pressed_.Reset();
    if (!target) return;
    target->OnPointerUp(screenPoint);
    // A click is a press and a release over the same control.
    if (HandlerOf(RaycastAll(screenPoint)) == target) target->OnPointerClick();
}

void EventSystem::Scroll(Vec2 screenPoint, Vec2 notches) {
    if (notches.x == 0 && notches.y == 0) return;
    auto hits = RaycastAll(screenPoint);
    if (hits.empty() || !hits.front().graphic) return;
    // The front graphic decides, as for a press: the view it belongs to scrolls.
    for (const Transform* t = &hits.front().gameObject->transform(); t; t = t->parent()) {
        GameObject& g = t->gameObject();
        if (auto* view = g.GetComponent<ScrollView>(); view && view->enabled()) {
            view->OnScroll(notches);
            return;
        }
        if (auto* bar = g.GetComponent<Scrollbar>()) {
            bar->Scroll(notches.y != 0 ? notches.y : notches.x, ScrollView::DefaultStep);
            return;
        }
    }
}

Button* EventSystem::CancelButton() const {
    GraphicRaycaster* front = nullptr;
    if (Selectable* s = ActiveSelection()) front = s->layer();
    Button* best = nullptr;
    for (Selectable* s : Selectable::All()) {
        auto* b = dynamic_cast<Button*>(s);
        if (!b || !b->cancels || !b->IsNavigable()) continue;
        GraphicRaycaster* layer = b->layer();
        if (front && layer == front) return b;
        if (!best || (layer && best->layer() && layer->sortingOrder > best->layer()->sortingOrder)) best = b;
    }
    // A panel over the selected control's may still be in front (its own selection not taken
    // yet); one beneath it is not.
    if (best && front && (!best->layer() || best->layer()->sortingOrder <= front->sortingOrder)) return nullptr;
    return best;
}

bool EventSystem::Cancel() {
    if (IsCovered()) return false;
    Button* b = CancelButton();
    if (!b) return false;
    b->Press();
    return true;
}

}  // namespace engine
