#pragma once
// Reads an instruction tree from the text of one client message. A message that breaks any rule
// is refused whole (none is returned); nothing is executed and nothing is answered.
#include <optional>
#include <string>
#include <string_view>

#include "game/instructions/Instruction.h"
#include "game/socket/JsonDocument.h"

namespace game {

// The text must be one JSON object (white space around it is fine) nested at most 64 levels.
// Members are matched to the record's fields by name, exactly first and otherwise ignoring
// case; any other member is an error:
//   "OpCode"    required; an integer 0 to 255, or the code's name as a string
//   "Delay"     optional number
//   "Arguments" optional array of any JSON values, kept as they are; null means none
//   "Children"  optional array of instruction objects read by the same rules; null means none
// The record's constructor then applies its defaults to every node.
// `why`, when given, is set to the reason a refused text was refused.
std::optional<Instruction> ParseInstruction(std::string_view text, std::string* why = nullptr);

// The same rules for an object already parsed. Throws JsonReadError.
Instruction ReadInstruction(const JsonValue& object);

}  // namespace game
