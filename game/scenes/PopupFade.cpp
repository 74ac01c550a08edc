#include "game/scenes/PopupFade.h"

#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/render/Animator.h"
#include "engine/ui/CanvasGroup.h"
#include "game/scenes/PopupWindow.h"

namespace game {
namespace {
constexpr float HiddenScale = 0.9f;

// Ease out: quick at first, settling gently.
float EaseOut(float t) { return 1 - (1 - t) * (1 - t) * (1 - t); }

void Apply(engine::GameObject& g, float shown) {
    auto* group = g.GetComponent<engine::CanvasGroup>();
    if (!group) group = g.AddComponent<engine::CanvasGroup>();
    group->alpha = shown;
    float s = engine::Lerp(HiddenScale, 1.0f, shown);
    g.transform().SetLocalScale({s, s});
}
}  // namespace

void WirePopupFade(engine::Animator& animator, float seconds) {
    using engine::AnimationClip;
    animator.updateMode = engine::Animator::UpdateMode::UnscaledTime;
    animator.AddState("Hidden", AnimationClip{0, false, [](engine::GameObject& g, float) { Apply(g, 0); }, {}});
    animator.AddState("Shown", AnimationClip{0, false, [](engine::GameObject& g, float) { Apply(g, 1); }, {}});
    animator.AddState("Showing", AnimationClip{seconds, false, [](engine::GameObject& g, float t) { Apply(g, EaseOut(t)); }, {}});
    animator.AddState("Hiding", AnimationClip{seconds * 0.8f, false, [](engine::GameObject& g, float t) { Apply(g, 1 - EaseOut(t)); }, {}});
    animator.SetDefaultState("Hidden");
    const std::string flag = PopupWindow::VisibilityRef;
    animator.AddTransition({"Hidden", "Showing", {{flag, false, true}}, false});
    animator.AddTransition({"Hiding", "Showing", {{flag, false, true}}, false});
    animator.AddTransition({"Showing", "Shown", {}, true});
    animator.AddTransition({"Shown", "Hiding", {{flag, false, false}}, false});
    animator.AddTransition({"Showing", "Hiding", {{flag, false, false}}, false});
    animator.AddTransition({"Hiding", "Hidden", {}, true});
}

}  // namespace game
