#pragma once
// The title screen's character picker.
#include "engine/core/GameObject.h"
#include "engine/core/Math.h"

namespace content {

// The picker at `center` of the title's canvas (an offset from its centre): the selected
// character's picture on a panel with its name, and, while more than one character is unlocked,
// an arrow button on each side and a hint for Q / E and the shoulder buttons.
void AddCharacterPicker(engine::Transform* canvas, engine::Vec2 center);

}  // namespace content
