#pragma once
// 128-bit identifiers, random version 4, written as lower-case 8-4-4-4-12.
#include <array>
#include <cstdint>
#include <string>

namespace engine {

struct Guid {
    std::array<uint8_t, 16> bytes{};
    static Guid NewGuid();  // from the engine's random generator
    std::string ToString() const;
    bool operator==(const Guid&) const = default;
    bool IsEmpty() const { return *this == Guid{}; }
};

}  // namespace engine
