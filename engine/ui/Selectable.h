#pragma once
// The base of every UI control the player can select: buttons, toggles, sliders, scrollbars.
// One control at a time is the event system's selected object; keyboard and game-controller
// moves go from it to its neighbour in that direction, submit presses it, and pointer presses
// select and press the control under the pointer.
//
// A control takes part only while its object is active, it is interactable (its own flag and
// every canvas group above it), and its layer (the nearest GraphicRaycaster above it) is
// enabled: a hidden popup window switches its raycasters off and with them its controls.
#include <cstdint>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"

namespace engine {

class CanvasGroup;
class Graphic;
class GraphicRaycaster;

enum class MoveDirection { Left, Up, Right, Down };

class Selectable;

struct Navigation {
    enum class Mode {
        None,        // never reached by moves, and moves from it go nowhere
        Horizontal,  // left and right only, to the nearest control that way
        Vertical,    // up and down only
        Automatic,   // the nearest control in the direction of the move
        Explicit,    // the neighbours named below
    };
    Mode mode = Mode::Automatic;
    Ref<Selectable> selectOnUp, selectOnDown, selectOnLeft, selectOnRight;
};

// The tints of the control's target graphic in each state.
struct ColorBlock {
    Color normal{1, 1, 1, 1};
    Color highlighted{0.96f, 0.96f, 0.96f, 1};
    Color pressed{0.78f, 0.78f, 0.78f, 1};
    Color selected{1, 1, 1, 1};
    // Greyed out: applies to every graphic of the control, not only the target.
    Color disabled{0.62f, 0.62f, 0.62f, 0.55f};
};

class Selectable : public Component {
public:
    enum class State { Normal, Highlighted, Pressed, Selected, Disabled };

    Navigation navigation;
    ColorBlock colors;
    Ref<Graphic> targetGraphic;
    // The control grows to this scale about its pivot while it is selected (1: it does not),
    // easing over a short time on real time, so it moves while game time stands.
    float selectedScale = 1;

    Selectable();
    ~Selectable() override;

    bool interactable() const { return interactable_; }
    void SetInteractable(bool value) { interactable_ = value; }
    // Its own flag and every canvas group above it.
    bool IsInteractable() const;
    // The nearest raycaster on the object or above it: the layer whose pointer input it shares.
    GraphicRaycaster* layer() const;
    // Whether the control can be selected and pressed now (see the class comment).
    bool IsNavigable() const;
    bool IsSelected() const;
    bool IsPressed() const { return pressed_; }
    bool IsHighlighted() const { return hovered_; }
    State CurrentState() const;

    // The neighbour that a move in a direction reaches, or null.
    Selectable* FindSelectable(Vec2 direction) const;
    Selectable* FindSelectableOnLeft() const;
    Selectable* FindSelectableOnRight() const;
    Selectable* FindSelectableOnUp() const;
    Selectable* FindSelectableOnDown() const;

    // Makes this control the event system's selected object.
    void Select();

    // Called by the event system.
    virtual void OnMove(MoveDirection direction);
    virtual void OnSubmit() {}
    virtual void OnPointerDown(Vec2 screenPoint);
    virtual void OnPointerUp(Vec2 screenPoint);
    virtual void OnPointerClick() {}
    virtual void OnDrag(Vec2 /*screenPoint*/) {}
    virtual void OnPointerEnter() { hovered_ = true; }
    virtual void OnPointerExit() { hovered_ = false; }
    virtual void OnSelect() {}
    virtual void OnDeselect() {}

    // Every control that exists, in creation order.
    static const std::vector<Selectable*>& All();

    // Each frame's Update applies the state's tint and scale, which only show.
    static constexpr bool UpdateServesDrawingOnly = true;
    void Update() override;
    void OnDisable() override;

protected:
    // Applies the state's tint (and scale) now.
    void ApplyState();

    bool interactable_ = true;
    bool pressed_ = false;
    bool hovered_ = false;

private:
    Selectable* Neighbour(MoveDirection direction) const;
    bool disabledTinted_ = false;
    // The canvas groups on the object and above it, found again only after an object tree
    // changed: each frame's state then reads their flags without walking the parents.
    mutable std::vector<const CanvasGroup*> groups_;
    mutable uint64_t groupsAtVersion_ = ~uint64_t{0};
};

}  // namespace engine
