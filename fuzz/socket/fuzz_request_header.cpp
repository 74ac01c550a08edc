// Upgrade requests as a client could send them: parsing, the checks, the origin rule, the reply.
#include <cstddef>
#include <cstdint>

#include "game/websocket/SocketProtocol.h"
#include "game/websocket/Utf8.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The connection never passes on more than its request bound.
    if (size > 16 * 1024) return 0;
    std::string text = game::DecodeUtf8(data, size);
    try {
        game::RequestHeader request(text);
        if (game::SocketProtocol::CheckConnectionHandshake(request) && game::SocketProtocol::CheckOrigin(request)) {
            game::ByteArray reply = game::SocketProtocol::CreateHandshakeReply(request);
            if (reply.size() < 100) __builtin_trap();
        }
    } catch (const game::RequestHeaderError&) {
        // A repeated header: refused.
    }
    return 0;
}
