/*
 * Reconciles two selections: the event system's selected object and the menu's own
 * SelectedSelectable. Start collects the entries and takes the first as focus. While the menu is
 * primary, Update adopts the event system's selection if it is one of these entries, leaves it
 * alone if a control on a higher layer holds it, and otherwise writes the menu's focus back.
 * SetSelectable moves both selections at once, without waiting for Update.
 */
#include "game/scenes/Menu.h"

#include "engine/core/GameObject.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/GraphicRaycaster.h"
#include "engine/ui/Selectable.h"
#include "game/scenes/MenuComponent.h"

namespace game {

void Menu::Start() {
    for (engine::Selectable* s : gameObject().GetComponentsInChildren<engine::Selectable>())
        if (!s->gameObject().CompareTag(ExcludeTag)) Selectables.emplace_back(s);
    // An empty menu keeps a null focus, and Update then returns without touching the event
    // system's selection.
    if (!Selectables.empty()) SelectedSelectable = Selectables.front();
}

bool Menu::Contains(const engine::Selectable* selectable) const {
    // Null is refused first, because an entry whose reference has become empty would otherwise
    // compare equal to it.
    if (!selectable) return false;
    for (const auto& s : Selectables)
        if (s.Get() == selectable) return true;
    return false;
}

void Menu::SetFocus(engine::Selectable* entry, bool focus) {
    if (!entry) return;
    if (auto* mc = entry->gameObject().GetComponentInChildren<MenuComponent>()) mc->SetFocus(focus);
}

void Menu::SetSelectable(engine::Selectable* selectable) {
    if (!Contains(selectable)) return;
    // Off before on, so that choosing the entry that already has the focus leaves its marker lit.
    SetFocus(SelectedSelectable.Get(), false);
    SelectedSelectable = selectable;
    if (auto* es = engine::EventSystem::current()) es->SetSelectedGameObject(&selectable->gameObject());
    SetFocus(selectable, true);
}

engine::Selectable* Menu::SelectedEntry() const {
    auto* es = engine::EventSystem::current();
    engine::GameObject* selected = es ? es->currentSelectedGameObject() : nullptr;
    if (!selected) return nullptr;
    for (const auto& s : Selectables)
        if (s && &s->gameObject() == selected) return s.Get();
    return nullptr;
}

bool Menu::ControlAboveSelected() const {
    auto* es = engine::EventSystem::current();
    engine::GameObject* selected = es ? es->currentSelectedGameObject() : nullptr;
    engine::Selectable* focus = SelectedSelectable.Get();
    // The comparison below is strict: with the menu's layer at order 5, a control at 6 counts as
    // above it and one at 5 does not.
    engine::GraphicRaycaster* own = focus ? focus->layer() : nullptr;
    if (!selected || !own) return false;
    for (engine::Selectable* s : selected->GetComponents<engine::Selectable>()) {
        engine::GraphicRaycaster* layer = s->layer();
        if (s->IsNavigable() && s->navigation.mode != engine::Navigation::Mode::None && layer &&
            layer->sortingOrder > own->sortingOrder)
            return true;
    }
    return false;
}

void Menu::Update() {
    if (!IsPrimary()) return;
    if (engine::Selectable* entry = SelectedEntry()) {
        if (entry == SelectedSelectable.Get()) {
            // Back from a panel that had the selection.
            if (focusHidden_) SetFocus(entry, true);
            focusHidden_ = false;
            return;
        }
        SetFocus(SelectedSelectable.Get(), false);
        SelectedSelectable = entry;
        SetFocus(entry, true);
        focusHidden_ = false;
        return;
    }
    // Nothing of ours is selected. A control of a panel open over the menu keeps the selection
    // (and shows the focus there); otherwise it comes back to our focus.
    if (ControlAboveSelected()) {
        // Only the marker goes off; SelectedSelectable stays, so the same entry can take the
        // selection back later.
        if (!focusHidden_) SetFocus(SelectedSelectable.Get(), false);
        focusHidden_ = true;
        return;
    }
    focusHidden_ = false;
    engine::Selectable* focus = SelectedSelectable.Get();
    if (!focus) return;
    if (auto* es = engine::EventSystem::current()) es->SetSelectedGameObject(&focus->gameObject());
    SetFocus(focus, true);
}

}  // namespace game
