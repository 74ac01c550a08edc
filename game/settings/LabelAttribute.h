#pragma once
// A display label for a configuration field in the editor. It only documents the field
// where content declares it; nothing reads it while the game runs.
//
//   [[maybe_unused]] static constexpr game::LabelAttribute CooldownLabel{"Cooldown (s)"};
#include <string_view>

namespace game {

struct LabelAttribute {
    std::string_view Name;
};

}  // namespace game
