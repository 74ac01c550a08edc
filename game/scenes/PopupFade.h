#pragma once
// A popup window's animator wiring: hidden, easing in, shown, easing out, driven by the bool
// "IsVisible" on real time (windows must move while they have stopped game time). Easing in
// fades the window's canvas group from 0 to 1 and grows it from 0.9 to 1 about its pivot; easing
// out fades it back. The animator starts hidden, as windows do.
namespace engine {
class Animator;
}

namespace game {

void WirePopupFade(engine::Animator& animator, float seconds = 0.25f);

}  // namespace game
