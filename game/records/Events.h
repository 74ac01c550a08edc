#pragma once
// The game events that the server sends to every API client as JSON (see EventJson.h). The orb
// and dropper records inside them are shared with the play field, so an event may still carry an
// orb's record after the orb is gone.
#include <cstdint>
#include <vector>

#include "game/records/Records.h"

namespace game {

enum class EventOpCode : int32_t {
    Combination = 1,
    Preview = 2,
    Available = 3,
    Update = 4,
    Loose = 5,
};

struct BaseEvent {
    virtual ~BaseEvent() = default;
    virtual EventOpCode OpCode() const = 0;
};

// Two orbs merged. Charge is the energy amount.
struct CombinationEvent final : BaseEvent {
    std::vector<OrbRef> Mergers;
    int32_t Score = 0;
    float Charge = 0;
    EventOpCode OpCode() const override { return EventOpCode::Combination; }
};

// A new orb waits in the preview.
struct PreviewEvent final : BaseEvent {
    OrbRef Orb;
    EventOpCode OpCode() const override { return EventOpCode::Preview; }
};

// An orb arrived in the dropper's hand.
struct AvailableEvent final : BaseEvent {
    Dropper Player;
    EventOpCode OpCode() const override { return EventOpCode::Available; }
};

// The state of the play field after a physics step. Charge is the fraction of the maximum.
struct UpdateEvent final : BaseEvent {
    OrbRef Preview;
    Dropper Player;
    std::vector<OrbRef> Orbs;
    int32_t Score = 0;
    float Charge = 0;
    EventOpCode OpCode() const override { return EventOpCode::Update; }
};

// The game is lost.
struct LooseEvent final : BaseEvent {
    int32_t Score = 0;
    int32_t Highscore = 0;
    EventOpCode OpCode() const override { return EventOpCode::Loose; }
};

}  // namespace game
