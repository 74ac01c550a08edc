#pragma once
// The records that describe orbs and the dropper to the rest of the game and to API clients.
// An orb's record is shared: the orb object, the play area and events hold the same instance,
// and an event may still carry it after the orb object is gone.
#include <cstdint>
#include <memory>

#include "engine/core/Guid.h"
#include "engine/core/Math.h"

namespace game {

enum class OrbState : int32_t {
    Preview = 1,   // waiting in the preview
    Inactive = 2,  // held in the dropper's hand
    Active = 3,    // in the container, simulated and tracked
    Removed = 4,   // merged away or cleared; its object is destroyed
};

struct Orb {
    engine::Guid Id;
    uint8_t Index = 0;  // the orb's level
    OrbState State{};   // 0 only before the record is filled
    // The engine's vectors: one vector type throughout; the API writes x and y as "X" and "Y".
    engine::Vec2 Location;
    engine::Vec2 Velocity;
    float Radius = 0;
};
using OrbRef = std::shared_ptr<Orb>;

struct Dropper {
    float Location = 0;  // x of the dropper's body
    OrbRef Orb;          // the orb last put into the hand; null before the first one
};

enum class FruitState : uint8_t {
    None = 0,       // hand empty; the next orb is fetched on the next frame
    Loading = 1,    // an orb travels from the preview to the hand
    Available = 2,  // an orb is held and may be dropped
};

}  // namespace game
