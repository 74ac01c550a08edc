#pragma once
// The UI's event system: which object is selected (keyboard and game-controller navigation
// move the selection; submit presses it; cancel presses the front panel's close button), and
// where pointer presses and the wheel go.
//
// Input reaches it through Navigate, Submit and the pointer calls, from the InputModule beside
// it (keys, pad and touch screen) or from tests. While a layer that covers the screen takes
// input (the scene overlay during a scene change) no press, move or submit gets through.
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/ui/Selectable.h"

namespace engine {

class Button;
class Graphic;
class GraphicRaycaster;

struct RaycastResult {
    GameObject* gameObject = nullptr;
    Graphic* graphic = nullptr;  // null for a covering layer
    GraphicRaycaster* module = nullptr;
};

class EventSystem : public Component {
public:
    static EventSystem* current() { return current_.Get(); }

    GameObject* currentSelectedGameObject() const { return selected_.Get(); }
    // Selects an object (null clears the selection); the controls involved hear of it.
    void SetSelectedGameObject(GameObject* object);

    void Awake() override {
        if (!current_) current_ = this;
    }
    void OnDestroy() override {
        if (current_.Get() == this) current_.Reset();
    }

    // What lies under a screen point, front first. A covering layer that takes input is the
    // only result wherever it is.
    std::vector<RaycastResult> RaycastAll(Vec2 screenPoint) const;
    // Whether a press at the point would land on the UI (a graphic or a covering layer).
    bool IsPointerOverGameObject(Vec2 screenPoint) const { return !RaycastAll(screenPoint).empty(); }
    // Whether a covering layer takes all input now.
    bool IsCovered() const;

    // Input.
    void Navigate(MoveDirection direction);
    void Submit();
    void PointerDown(Vec2 screenPoint);
    void PointerMove(Vec2 screenPoint);
    void PointerUp(Vec2 screenPoint);
    // The mouse wheel over a point (notches; y up): goes to the scroll view or scrollbar under
    // it, nowhere else.
    void Scroll(Vec2 screenPoint, Vec2 notches);
    // Esc or Back: presses the cancel button (Button::cancels) of the panel in front, the one
    // that holds the selection or else the one on the highest layer. A panel without one (or
    // a screen without any) ignores it. Returns whether a button was pressed.
    bool Cancel();
    // Whether Cancel would press a button now: a panel in front answers Esc and Back.
    bool CanCancel() const { return !IsCovered() && CancelButton(); }

    // The control a pointer press went to and that has not been released yet.
    Selectable* pointerPress() const { return pressed_.Get(); }
    Selectable* hovered() const { return hovered_.Get(); }

private:
    // The selected object's control, when it may act now.
    Selectable* ActiveSelection() const;
    // The first control that takes the press at the front of the results, if any.
    static Selectable* HandlerOf(const std::vector<RaycastResult>& hits);
    Button* CancelButton() const;

    static inline Ref<EventSystem> current_;
    Ref<GameObject> selected_;
    Ref<Selectable> pressed_;
    Ref<Selectable> hovered_;
    bool selecting_ = false;
};

}  // namespace engine
