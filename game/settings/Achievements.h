#pragma once
// The names of the game's achievements as the game platform knows them. Nothing in this build
// unlocks one or reads the list yet: the names are kept as the platform has them.
#include <array>
#include <string>
#include <string_view>
#include <utility>

namespace game {

struct Achievements {
    static constexpr std::string_view AbilityUsed = "Ability_used";
    static constexpr std::string_view TovikReached = "Tovik_reached";
    static constexpr std::string_view ZandriReached = "Zandri_reached";
    static constexpr std::string_view CombineZandri = "Combine_Zandri";
    static constexpr std::string_view EvilZandriReached = "???_reached";

    // Every name above, in declaration order.
    static constexpr std::array<std::string_view, 5> Properties() {
        return {AbilityUsed, TovikReached, ZandriReached, CombineZandri, EvilZandriReached};
    }
};

struct AchievementState {
    std::string Name;
    bool IsUnlocked = false;

    explicit AchievementState(std::string name) : Name(std::move(name)) {}
};

}  // namespace game
