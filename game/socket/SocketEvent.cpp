/*
 * Makes random identifiers from one generator shared by the whole process; the mutex keeps
 * concurrent callers from corrupting its state.
 */
#include "game/socket/SocketEvent.h"

#include <random>

namespace game {

engine::Guid NewSocketGuid() {
    static std::mutex mutex;
    static std::mt19937_64 generator{std::random_device{}()};
    engine::Guid g;
    {
        std::lock_guard lock(mutex);
        for (int half = 0; half < 2; ++half) {
            uint64_t v = generator();
            for (int i = 0; i < 8; ++i) g.bytes[half * 8 + i] = static_cast<uint8_t>(v >> (8 * i));
        }
    }
    // Only the top bits change: 0xAB becomes 0x4B here, and 0xFF becomes 0xBF below.
    g.bytes[6] = static_cast<uint8_t>((g.bytes[6] & 0x0F) | 0x40);  // version 4
    g.bytes[8] = static_cast<uint8_t>((g.bytes[8] & 0x3F) | 0x80);  // RFC 4122 variant
    return g;
}

}  // namespace game
