#pragma once
// Settings shared by a UI subtree: its opacity (multiplied down the hierarchy), whether its
// controls accept input, and whether its graphics take pointer presses. A popup window fades
// by animating its group's alpha.
#include "engine/core/Component.h"

namespace engine {

class GameObject;

class CanvasGroup : public Component {
public:
    float alpha = 1;
    bool interactable = true;
    bool blocksRaycasts = true;

    // The product of the alphas of every enabled group on the object and above it.
    static float AlphaOf(const GameObject& object);
    // False when any enabled group on the object or above it is not interactable.
    static bool InteractableOf(const GameObject& object);
    // False when any enabled group on the object or above it lets presses through.
    static bool BlocksRaycastsOf(const GameObject& object);
};

}  // namespace engine
