#pragma once
// Lets a UI layer receive pointer input. While an enabled raycaster's layer covers a point,
// pointer presses there go to that layer and not to what lies beneath it.
//
// A layer is the raycaster's object and everything below it, except what lies below a nearer
// raycaster. A raycaster that is switched off takes nothing: its graphics let presses through
// and its controls cannot be selected (a hidden popup window).
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {

class GameObject;
class Graphic;

class GraphicRaycaster : public Component {
public:
    // A layer that covers the whole screen (the scene overlay) takes every press.
    bool coversScreen = false;
    // Between layers whose graphics draw at the same depth, the higher order is in front.
    int sortingOrder = 0;

    GraphicRaycaster();
    ~GraphicRaycaster() override;

    // Whether the layer takes input now: enabled, its object active, not being destroyed.
    bool TakesInput() const;
    // The graphics of this layer under a screen point, the one drawn on top first.
    void Raycast(Vec2 screenPoint, std::vector<Graphic*>& hits) const;

    // The nearest raycaster on the object or above it; null when there is none.
    static GraphicRaycaster* LayerOf(const GameObject& object);
    // Every raycaster that exists, in creation order.
    static const std::vector<GraphicRaycaster*>& All();
};

}  // namespace engine
