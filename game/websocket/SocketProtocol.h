#pragma once
// The WebSocket protocol without sockets: the upgrade handshake's checks and reply, and the
// frame codec. All static, all safe to call from any thread.
#include <cstdint>
#include <string>
#include <string_view>

#include "game/websocket/RequestHeader.h"
#include "game/websocket/SocketDataFrame.h"

namespace game {

class SocketProtocol {
public:
    // ---- handshake ----
    // True when the request may be upgraded; otherwise logs why and returns false.
    static bool CheckConnectionHandshake(const RequestHeader& request);
    // A web page may only reach the game from this device: a request that carries an Origin is
    // upgraded only when that origin is a loopback host (localhost, 127.0.0.1 or [::1], http or
    // https, any port), or the "http://absolute" some clients send. Logs and returns false
    // otherwise. Requests without an Origin (bots, tools) pass.
    static bool CheckOrigin(const RequestHeader& request);
    // The 101 reply for a request that passed the checks.
    static ByteArray CreateHandshakeReply(const RequestHeader& request);
    // Base64 of the SHA-1 of the key followed by the protocol's fixed identifier.
    static std::string AcceptKey(std::string_view key);

    // ---- frames ----
    static SocketDataFrame CreateDataFrame();
    // Reads FIN, op code, MASK and the seven-bit length from the first two bytes; Offset 2 and
    // Data = bytes. Throws std::out_of_range for fewer than two bytes.
    static void ParseDataFrameHead(const ByteArray& bytes, SocketDataFrame& dataframe);
    // Reads the 16- or 64-bit extended length when the seven-bit field says so (a 64-bit length
    // keeps its low 32 bits); `bytes` holds the head with its extended length.
    static void ParseDataFrameLength(const ByteArray& bytes, SocketDataFrame& dataframe);
    // The payload length the head announces, in full, before it is narrowed to Length; the
    // reader checks it against its limit.
    static uint64_t AnnouncedLength(const ByteArray& bytes);
    // The unmasked payload of a received frame; for an unmasked frame, the payload as it is.
    static ByteArray Payload(const SocketDataFrame& dataframe);
    // The text of a received, masked frame; empty for an unmasked frame or an empty payload.
    static std::string DecodeText(const SocketDataFrame& dataframe);
    // The wire bytes of a frame to send: never masked.
    static ByteArray AsByteArray(const SocketDataFrame& dataframe);
};

}  // namespace game
