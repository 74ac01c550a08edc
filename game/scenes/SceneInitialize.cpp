#include "game/scenes/SceneInitialize.h"

#include "engine/render/Animator.h"

namespace game {

engine::Routine SceneInitialize::Initialize() {
    // Copied: the routine runs on the scene controller and must not read this component's
    // list after the scene is gone.
    auto animators = InitializeAnimators;
    for (auto& a : animators) {
        if (a) a->SetTrigger("Initialize");
        co_await engine::NextFrame{};
    }
}

}  // namespace game
