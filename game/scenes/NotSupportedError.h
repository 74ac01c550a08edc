#pragma once
// The one error for an operation asked for a value it does not handle: a popup kind without a
// window, an event op code outside the known ones. The lowest module that throws it holds it.
#include <stdexcept>

namespace game {

class NotSupportedError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace game
