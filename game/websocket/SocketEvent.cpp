/*
 * Draws random GUIDs from one generator, seeded on first use and guarded by a mutex across
 * threads.
 */
#include "game/websocket/SocketEvent.h"

#include <random>

namespace game {

engine::Guid NewSocketGuid() {
    static std::mutex mutex;
    static std::mt19937_64 generator{std::random_device{}()};
    std::lock_guard lock(mutex);
    uint64_t first = generator();
    return engine::Guid::FromRandomBits(first, generator());
}

}  // namespace game
