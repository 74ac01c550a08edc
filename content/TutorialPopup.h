#pragma once
// The tutorial window as both scenes hold it: pictures of the mouse and the keys with what each
// does, a "got it" and a "do not show again".
#include "engine/core/GameObject.h"

namespace game {
class TutorialWindow;
}

namespace content {

// The tutorial popup over the canvas. The play scene's opens by itself when the tutorial
// setting is on (opensByItself); the title screen's when its button is pressed.
game::TutorialWindow* AddTutorialWindow(engine::Transform* canvas, bool opensByItself);

}  // namespace content
