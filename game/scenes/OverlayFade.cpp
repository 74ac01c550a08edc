/*
 * Builds a four-state loop on the animator: the visibility bool starts each fade, and the fade's
 * end leads to the matching resting state. The clips pass an alpha to the scene's apply function,
 * and their end events call the overlay through a plain pointer, so the overlay must exist
 * whenever a fade can end.
 */
#include "game/scenes/OverlayFade.h"

#include "engine/render/Animator.h"
#include "game/scenes/OverlayController.h"

namespace game {

void WireOverlayFade(engine::Animator& animator, OverlayController& overlay, float seconds,
                     const std::function<void(engine::GameObject&, float)>& apply) {
    using engine::AnimationClip;
    using engine::Animator;
    // Popups stop game time, and a fade on scaled time would stall with it, holding back its end
    // event.
    animator.updateMode = Animator::UpdateMode::UnscaledTime;
    auto hold = [apply](float alpha) { return [apply, alpha](engine::GameObject& g, float) { apply(g, alpha); }; };
    OverlayController* o = &overlay;
    AnimationClip fadeIn{seconds,
                         false,
                         [apply](engine::GameObject& g, float t) { apply(g, t); },
                         {{1.0f, [o] { o->OnVisibleEvent(); }}}};
    AnimationClip fadeOut{seconds,
                          false,
                          [apply](engine::GameObject& g, float t) { apply(g, 1 - t); },
                          {{1.0f, [o] { o->OnInvisibleEvent(); }}}};
    animator.AddState("Visible", AnimationClip{0, false, hold(1), {}});
    animator.AddState("Hidden", AnimationClip{0, false, hold(0), {}});
    animator.AddState("FadeIn", fadeIn);
    animator.AddState("FadeOut", fadeOut);
    animator.SetDefaultState("Visible");
    // Must agree with the default state: false here would meet the condition for leaving Visible
    // at once.
    animator.SetBool(OverlayController::VisibilityRef, true);
    const std::string flag = OverlayController::VisibilityRef;
    animator.AddTransition({"Hidden", "FadeIn", {{flag, false, true}}, false});
    animator.AddTransition({"FadeIn", "Visible", {}, true});
    animator.AddTransition({"Visible", "FadeOut", {{flag, false, false}}, false});
    animator.AddTransition({"FadeOut", "Hidden", {}, true});
}

}  // namespace game
