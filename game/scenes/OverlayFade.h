#pragma once
// The overlay's animator wiring: hidden, fading in, visible, fading out, driven by the bool
// "IsVisible", with the end of each fade calling the overlay back. The look (what the alpha
// is applied to) and the fade's length come from the scene.
#include <functional>

#include "engine/core/GameObject.h"

namespace engine {
class Animator;
}

namespace game {

class OverlayController;

// The animator starts in the visible state: a run begins covered, and the scene controller's
// start fades the overlay out.
void WireOverlayFade(engine::Animator& animator, OverlayController& overlay, float seconds,
                     const std::function<void(engine::GameObject&, float alpha)>& apply);

}  // namespace game
