#pragma once
// Reads text that comes from outside into a JSON document with a bounded nesting depth. The
// depth is checked while parsing, so hostile input can neither exhaust the stack nor make the
// parser build a deep tree first.
#include <optional>
#include <stdexcept>
#include <string_view>

#include "game/instructions/InstructionArgument.h"
#include "game/websocket/Utf8.h"

namespace game {

// More nesting than a message may have: objects and arrays together, the outermost counted.
constexpr int MaxJsonDepth = 64;

// Exactly one JSON value, optionally surrounded by white space; none for anything else (empty
// text, a syntax error, text after the value, nesting deeper than maxDepth).
std::optional<JsonValue> ParseJsonDocument(std::string_view text, int maxDepth = MaxJsonDepth);

// A JSON text that cannot be read into the record it should become.
class JsonReadError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace game
