#pragma once
// Plays a scene's start-up animations once the overlay has faded out: one animator's
// "Initialize" trigger per frame, in order.
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/Routine.h"

namespace engine {
class Animator;
}

namespace game {

class SceneInitialize : public engine::Component {
public:
    std::vector<engine::Ref<engine::Animator>> InitializeAnimators;

    engine::Routine Initialize();
};

}  // namespace game
