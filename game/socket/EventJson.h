#pragma once
// The JSON text of game events as clients receive it: compact, members in declared order with
// "OpCode" last, enumerations as numbers, GUIDs as lower-case 8-4-4-4-12 strings, a missing
// orb as null. One event is one text frame.
#include <string>

#include "game/records/Events.h"
#include "game/socket/JsonWriter.h"

namespace game {

std::string SerializeEvent(const BaseEvent& event);

void WriteOrb(JsonWriter& writer, const OrbRef& orb);
void WriteDropper(JsonWriter& writer, const Dropper& dropper);

}  // namespace game
