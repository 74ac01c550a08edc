#pragma once
// The full-screen layer that hides scene changes. Its animator's bool "IsVisible" fades it in
// and out; the fades' end events call OnVisibleEvent and OnInvisibleEvent.
#include <functional>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Object.h"

namespace engine {
class Animator;
class GraphicRaycaster;
}  // namespace engine

namespace game {

class OverlayController : public engine::Component {
public:
    static constexpr const char* VisibilityRef = "IsVisible";

    bool IsTransition = false;
    std::function<void()> AfterTransition = Nothing();

    // Starts a fade to visible (true) or hidden (false) and remembers what to run when it ends.
    // Ignored while a fade is running.
    void Transition(bool isVisible, std::function<void()> afterTransition);
    void OnVisibleEvent();
    void OnInvisibleEvent();

    void Awake() override;

private:
    static const std::function<void()>& Nothing();
    void End();

    engine::Ref<engine::Animator> animator_;
    engine::Ref<engine::GraphicRaycaster> raycaster_;
};

}  // namespace game
