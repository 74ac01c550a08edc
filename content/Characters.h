#pragma once
// The two characters. Each record exists once for the whole run, so that the character chosen
// in one scene (kept by the scene controller) is the same record that every scene's dropper
// and picker list.
#include <vector>

#include "game/playfield/Character.h"

namespace content {

game::CharacterRef Zandri();
game::CharacterRef EvilZandri();
// Both, in display order.
const std::vector<game::CharacterRef>& Characters();

}  // namespace content
