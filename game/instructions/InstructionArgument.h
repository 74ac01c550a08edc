#pragma once
// One argument of an instruction. Arguments that arrive from an API client are JSON values kept
// exactly as the reader produced them (64-bit integers, doubles, strings, booleans, null, nested
// objects and arrays); the builders store 32-bit floats, which the builders' checks tell apart
// from every other number.
#include <cstdint>
#include <optional>

#include <nlohmann/json.hpp>

namespace game {

// Objects keep their members in the order the client wrote them.
using JsonValue = nlohmann::ordered_json;

class InstructionArgument {
public:
    InstructionArgument() = default;  // JSON null
    explicit InstructionArgument(JsonValue value) : value_(std::move(value)) {}
    static InstructionArgument Single(float value);

    // True for a 32-bit float stored by a builder.
    bool IsSingle() const { return single_; }
    // The JSON value; for a 32-bit float, the number widened to a double.
    const JsonValue& Value() const { return value_; }

    // The argument's text form read as a 32-bit float, the way a move reads its target and
    // speed: a number gives its value, a string must hold a number (invariant format: a point
    // as the decimal separator, optional sign and exponent, surrounding white space allowed,
    // NaN and Infinity by name). Anything else, or a string without a number, gives none.
    std::optional<float> ToSingle() const;
    // The argument as a seed of the random generator: a whole JSON number from 0 to 2^64-1, or
    // a string of decimal digits alone in that range (JSON numbers that large lose digits in
    // many clients, so they may send the text). Anything else gives none.
    std::optional<uint64_t> ToSeed() const;

    bool operator==(const InstructionArgument& other) const {
        return single_ == other.single_ && value_ == other.value_;
    }

private:
    JsonValue value_;
    bool single_ = false;
};

// Narrows a double to a float the way a checked conversion does: out-of-range magnitudes become
// infinities instead of undefined behaviour.
float NarrowToSingle(double value);

// Reads a number written in the invariant format (see ToSingle) as a 32-bit float.
std::optional<float> ParseSingle(std::string_view text);

}  // namespace game
