#pragma once
// A display label for a configuration field in the editor. It only documents the field
// beside which it is declared; nothing reads it while the game runs. The reward chest's
// manager labels its rules this way:
//
//   float showChestCD = 300;
//   static constexpr game::LabelAttribute ShowChestCDLabel{"Wait (seconds of game time)"};
#include <string_view>

namespace game {

struct LabelAttribute {
    std::string_view Name;
};

}  // namespace game
