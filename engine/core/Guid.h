#pragma once
// 128-bit identifiers, random version 4, written as lower-case 8-4-4-4-12.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace engine {

struct Guid {
    std::array<uint8_t, 16> bytes{};
    static Guid NewGuid();  // from the engine's random generator
    // A version 4 identifier from 128 random bits of the caller's own generator (threads that
    // must not touch the engine's generator bring theirs).
    static Guid FromRandomBits(uint64_t first, uint64_t second);
    std::string ToString() const;
    static constexpr size_t TextLength = 36;
    // The same text into a buffer of TextLength characters, for writers that must not allocate.
    void WriteText(char* out) const;
    bool operator==(const Guid&) const = default;
    bool IsEmpty() const { return *this == Guid{}; }
};

}  // namespace engine
