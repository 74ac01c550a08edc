#pragma once
// JSON text as the two persistent files write and read it.
#include <cstddef>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace game {

// The shortest decimal text that reads back to the same 32-bit float, always with a decimal
// point or an exponent (1 is "1.0", a tenth "0.1"). JSON has no NaN or infinity; those are
// written as "0.0".
std::string FloatText(float value);

// Indented JSON: two blanks per level, line feeds, one member or array entry per line,
// ": " between name and value, no line break after the last bracket. Floating-point numbers
// are written as 32-bit floats (FloatText).
std::string IndentedText(const nlohmann::ordered_json& value);

// Parses JSON text from outside (a file), bounded in size and nesting. Throws
// a std::exception (nlohmann::json::exception, or std::length_error past the bounds) on bad input.
inline constexpr size_t MaximumJsonTextSize = 1 << 20;
inline constexpr int MaximumJsonDepth = 32;
nlohmann::json ParseBoundedJson(std::string_view text);

// True for text made only of JSON whitespace, an optional UTF-8 byte-order mark before it.
bool IsBlankJsonText(std::string_view text);

}  // namespace game
