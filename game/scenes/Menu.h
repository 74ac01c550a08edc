#pragma once
// The base of every screen with focus navigation: the title menu and every popup window. It
// collects its selectable entries when it starts, keeps one of them as its focus (shown by the
// entry's focus object), and once per frame, while it is the primary menu, follows the event
// system's selection when it moves to another entry and pulls it back when it leaves the menu.
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Object.h"

namespace engine {
class Selectable;
}

namespace game {

class Menu : public engine::Component {
public:
    // Entries with this tag can be clicked but never become the menu's focus.
    static constexpr const char* ExcludeTag = "ExcludeSelectable";

    std::vector<engine::Ref<engine::Selectable>> Selectables;
    engine::Ref<engine::Selectable> SelectedSelectable;

    // Whether this menu navigates in the current frame.
    virtual bool IsPrimary() = 0;
    // Gathers the entries: the active selectables among the menu's children, in hierarchy
    // order, without the excluded ones. Deriving classes that override it call it first.
    void Start() override;
    void Update() override;

    // Moves the focus to one of this menu's entries and selects it in the event system; an
    // entry of another menu changes nothing.
    void SetSelectable(engine::Selectable* selectable);

    bool Contains(const engine::Selectable* selectable) const;

private:
    // The menu's entry on the event system's selected object, if any.
    engine::Selectable* SelectedEntry() const;
    // A control that keys can reach is selected on a layer drawn over the menu's own (a panel
    // that is not one of the popups, such as the privacy information).
    bool ControlAboveSelected() const;
    static void SetFocus(engine::Selectable* entry, bool focus);
    // The focus marker is off while a panel over the menu holds the selection: the ring shows
    // in that panel, not on the entry behind its dim. It comes back with the selection.
    bool focusHidden_ = false;
};

}  // namespace game
