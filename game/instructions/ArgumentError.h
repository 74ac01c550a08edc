#pragma once
// The error a builder raises when one of its rules is broken; the message names the rule.
#include <stdexcept>
#include <string>

namespace game {

class ArgumentError : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

}  // namespace game
