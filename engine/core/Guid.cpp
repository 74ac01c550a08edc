/*
 * Makes version 4 identifiers from two 64-bit draws and writes them as text. NewGuid draws the
 * bits, FromRandomBits lays them out and stamps the fixed ones, and ToString wraps WriteText.
 */
#include "engine/core/Guid.h"

#include "engine/core/Random.h"

namespace engine {

Guid Guid::NewGuid() {
    // Drawn in its own statement because C++ leaves the evaluation order of arguments open; this
    // keeps the first draw in the first half.
    uint64_t first = Random::Bits64();
    return FromRandomBits(first, Random::Bits64());
}

// Bytes are taken lowest first on any platform: first = 0x1122334455667788 gives bytes[0] = 0x88,
// and bytes[6] = 0x22 becomes 0x42 with the version.
Guid Guid::FromRandomBits(uint64_t first, uint64_t second) {
    Guid g;
    const uint64_t halves[2] = {first, second};
    for (int half = 0; half < 2; ++half)
        for (int i = 0; i < 8; ++i) g.bytes[half * 8 + i] = static_cast<uint8_t>(halves[half] >> (8 * i));
    g.bytes[6] = static_cast<uint8_t>((g.bytes[6] & 0x0F) | 0x40);  // version 4
    g.bytes[8] = static_cast<uint8_t>((g.bytes[8] & 0x3F) | 0x80);  // RFC 4122 variant
    return g;
}

// Writes 32 digits and 4 hyphens, with no terminating zero.
void Guid::WriteText(char* out) const {
    static const char* hex = "0123456789abcdef";
    for (int i = 0; i < 16; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) *out++ = '-';
        *out++ = hex[bytes[i] >> 4];
        *out++ = hex[bytes[i] & 0xF];
    }
}

std::string Guid::ToString() const {
    std::string s(TextLength, '\0');
    WriteText(s.data());
    return s;
}

}  // namespace engine
