/*
 * Builds a popup's show and hide animation on one bool. All four clips end in Apply, which turns a
 * single measure of how far the window is shown into opacity, from 0 to 1, and scale, from
 * HiddenScale to 1. Unlike the overlay's fades, these can turn round midway when the flag flips.
 */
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

// `panel` is the object to scale when one was given (and may be gone by now).
void Apply(engine::GameObject& g, const engine::Ref<engine::GameObject>* panel, float shown) {
    auto* group = g.GetComponent<engine::CanvasGroup>();
    // Added on first use, so the scene need not supply one; later frames find it again.
    if (!group) group = g.AddComponent<engine::CanvasGroup>();
    group->alpha = shown;
    float s = engine::Lerp(HiddenScale, 1.0f, shown);
    // A null pointer means that no panel was given and the window itself is scaled. A given panel
    // that is gone yields null here, and just the opacity changes.
    if (engine::GameObject* target = panel ? panel->Get() : &g) target->transform().SetLocalScale({s, s});
}
}  // namespace

void WirePopupFade(engine::Animator& animator, float seconds, engine::GameObject* scaled) {
    using engine::AnimationClip;
    // An open popup sets the time scale to 0, which would freeze its own fade in scaled time.
    animator.updateMode = engine::Animator::UpdateMode::UnscaledTime;
    engine::Ref<engine::GameObject> panel = scaled;
    // Kept apart from the reference: a destroyed panel reads as null too, and the whole window
    // would then start to scale.
    bool hasPanel = scaled != nullptr;
    auto hold = [panel, hasPanel](float shown) {
        return [panel, hasPanel, shown](engine::GameObject& g, float) { Apply(g, hasPanel ? &panel : nullptr, shown); };
    };
    // Halfway in, EaseOut(0.5) is 0.875, so the scale is 0.9875; halfway out, shown is 0.125 and
    // the scale 0.9125.
    auto ease = [panel, hasPanel](bool in) {
        return [panel, hasPanel, in](engine::GameObject& g, float t) {
            Apply(g, hasPanel ? &panel : nullptr, in ? EaseOut(t) : 1 - EaseOut(t));
        };
    };
    animator.AddState("Hidden", AnimationClip{0, false, hold(0), {}});
    animator.AddState("Shown", AnimationClip{0, false, hold(1), {}});
    animator.AddState("Showing", AnimationClip{seconds, false, ease(true), {}});
    // Hiding is shorter than showing: with seconds at 0.25 it takes 0.2.
    animator.AddState("Hiding", AnimationClip{seconds * 0.8f, false, ease(false), {}});
    animator.SetDefaultState("Hidden");
    const std::string flag = PopupWindow::VisibilityRef;
    animator.AddTransition({"Hidden", "Showing", {{flag, false, true}}, false});
    // This and the way from Showing to Hiding let a popup reopened or closed during a fade change
    // direction without first reaching the resting state.
    animator.AddTransition({"Hiding", "Showing", {{flag, false, true}}, false});
    animator.AddTransition({"Showing", "Shown", {}, true});
    animator.AddTransition({"Shown", "Hiding", {{flag, false, false}}, false});
    animator.AddTransition({"Showing", "Hiding", {{flag, false, false}}, false});
    animator.AddTransition({"Hiding", "Hidden", {}, true});
}

}  // namespace game
