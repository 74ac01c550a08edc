#pragma once
// Reads whole frames from a byte stream, refusing any frame whose announced payload is above the
// limit before a byte of it is stored.
#include <cstddef>
#include <cstdint>
#include <stdexcept>

#include "game/websocket/SocketDataFrame.h"

namespace game {

// The largest payload a client frame may carry.
constexpr uint64_t MaxFramePayload = 1 << 20;

// Where frame bytes come from.
class ByteSource {
public:
    virtual ~ByteSource() = default;
    // Fills out[0..size) or returns false when the stream ended (or failed) first.
    virtual bool ReadExact(uint8_t* out, size_t size) = 0;
};

class StreamEndedError : public std::runtime_error {
public:
    StreamEndedError() : std::runtime_error("the stream ended") {}
};

class FrameTooLargeError : public std::runtime_error {
public:
    explicit FrameTooLargeError(uint64_t length) : std::runtime_error("frame too large"), Length(length) {}
    uint64_t Length;
};

// One whole frame: Data holds head, extended length, masking key and payload; Offset points at
// the masking key. Throws StreamEndedError or FrameTooLargeError.
SocketDataFrame ReadFrame(ByteSource& source, uint64_t maxPayload = MaxFramePayload);

}  // namespace game
