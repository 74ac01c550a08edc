#pragma once
// Lets a UI layer receive pointer input. While an enabled raycaster's layer covers a point,
// pointer presses there go to that layer and not to what lies beneath it.
#include "engine/core/Component.h"

namespace engine {

class GraphicRaycaster : public Component {
public:
    // A layer that covers the whole screen (the scene overlay) takes every press.
    bool coversScreen = false;
    int sortingOrder = 0;
};

}  // namespace engine
