#pragma once
// One WebSocket frame as it is received or is to be sent.
#include <cstdint>
#include <string>
#include <vector>

namespace game {

using ByteArray = std::vector<uint8_t>;

// A frame carries any four-bit code; these have names.
enum class SocketOpCode : uint8_t {
    Continuation = 0,
    Text = 1,
    Binary = 2,
    Close = 8,
    Ping = 9,
    Pong = 10,
};

// The code's name, or its decimal number when it has none.
std::string OpCodeName(SocketOpCode code);

struct SocketDataFrame {
    bool Fin = false;
    bool Mask = false;
    SocketOpCode Opcode = SocketOpCode::Continuation;
    int32_t Length = 0;
    // Received frame: index in Data of the first byte after the length fields (where the masking
    // key starts). Frame to send: 0.
    int32_t Offset = 0;
    // Received frame: every byte of the frame. Frame to send: the payload only.
    ByteArray Data;

    SocketDataFrame() = default;
    SocketDataFrame(bool fin, bool mask, SocketOpCode opcode, int32_t length, int32_t offset, ByteArray data)
        : Fin(fin), Mask(mask), Opcode(opcode), Length(length), Offset(offset), Data(std::move(data)) {}
    // A final, unmasked frame to send with `data` as its payload.
    SocketDataFrame(SocketOpCode opcode, ByteArray data);
};

}  // namespace game
