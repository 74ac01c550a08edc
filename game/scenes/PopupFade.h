#pragma once
// A popup window's animator wiring: hidden, easing in, shown, easing out, driven by the bool
// "IsVisible" on real time (windows must move while they have stopped game time). Easing in
// fades the canvas group of the animator's object from 0 to 1 and grows `scaled` (the window's
// panel; the animator's object when null) from 0.9 to 1 about its pivot; easing out fades it
// back. The animator starts hidden, as windows do.
namespace engine {
class Animator;
class GameObject;
}  // namespace engine

namespace game {

void WirePopupFade(engine::Animator& animator, float seconds = 0.25f, engine::GameObject* scaled = nullptr);

}  // namespace game
