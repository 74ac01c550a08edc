/*
 * Gathers one frame into a single buffer, asking at each step only for the bytes the head so far
 * calls for, so the next frame's bytes stay in the source.
 */
#include "game/websocket/FrameReader.h"

#include "game/websocket/SocketProtocol.h"

namespace game {
namespace {

void Append(ByteSource& source, ByteArray& buffer, size_t count) {
    size_t at = buffer.size();
    buffer.resize(at + count);
    if (count > 0 && !source.ReadExact(buffer.data() + at, count)) throw StreamEndedError();
}

}  // namespace

SocketDataFrame ReadFrame(ByteSource& source, uint64_t maxPayload) {
    ByteArray buffer;
    Append(source, buffer, 2);
    SocketDataFrame frame = SocketProtocol::CreateDataFrame();
    SocketProtocol::ParseDataFrameHead(buffer, frame);
    // A masked payload of 300 bytes has 126 here, so the buffer ends up holding 2 + 2 + 4 + 300 =
    // 308 bytes.
    if (frame.Length == 126) Append(source, buffer, 2);
    if (frame.Length == 127) Append(source, buffer, 8);
    uint64_t announced = SocketProtocol::AnnouncedLength(buffer);
    if (announced > maxPayload) throw FrameTooLargeError(announced);
    SocketProtocol::ParseDataFrameLength(buffer, frame);
    if (frame.Mask) Append(source, buffer, 4);
    Append(source, buffer, static_cast<size_t>(frame.Length));
    frame.Data = std::move(buffer);
    return frame;
}

}  // namespace game
