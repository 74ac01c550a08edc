#pragma once
// The names of a setting's two notifications (see SettingsValue.h).
#include <cstdint>

namespace game {

// The two kinds of settings notification. Nothing takes it as an argument; it names the
// events for tools and logs.
enum class SettingsEvent : int32_t {
    Modify = 0,
    Save = 1,
};

}  // namespace game
