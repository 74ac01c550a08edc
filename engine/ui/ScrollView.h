#pragma once
// A view onto content longer than itself, moved by a scrollbar: the mouse wheel anywhere over
// the view's graphics (or its children's) moves the bar, a fraction of the view per notch.
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"

namespace engine {

class Scrollbar;

class ScrollView : public Component {
public:
    // Of the view's length per notch of the wheel.
    static constexpr float DefaultStep = 0.15f;

    Ref<Scrollbar> verticalScrollbar;
    float scrollSensitivity = DefaultStep;

    // Notches of the wheel (y up): the bar moves towards the content's top for positive y.
    void OnScroll(Vec2 notches);
};

}  // namespace engine
