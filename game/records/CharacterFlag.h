#pragma once
// The playable characters. The values are stored (by name) in the profile, so they never
// change meaning.
#include <cstdint>
#include <optional>
#include <string_view>

#include "engine/core/Assert.h"

namespace game {

enum class CharacterFlag : int32_t {
    Zandri = 0,
    EvilZandri = 1,
};

constexpr std::string_view CharacterFlagName(CharacterFlag flag) {
    switch (flag) {
        case CharacterFlag::Zandri:
            return "Zandri";
        case CharacterFlag::EvilZandri:
            return "EvilZandri";
    }
    // Flags are only ever made from their names, so one without a name was cast from a number.
    ORB_ASSERT(false, "a character flag with no name");
    return {};
}

// The flag whose name is exactly `name`, or none.
constexpr std::optional<CharacterFlag> CharacterFlagFromName(std::string_view name) {
    if (name == "Zandri") return CharacterFlag::Zandri;
    if (name == "EvilZandri") return CharacterFlag::EvilZandri;
    return std::nullopt;
}

}  // namespace game
