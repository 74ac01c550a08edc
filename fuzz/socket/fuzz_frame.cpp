// A client's byte stream after the handshake: frames read one after another, as the reader does.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "game/websocket/FrameReader.h"
#include "game/websocket/SocketProtocol.h"

namespace {

class MemorySource : public game::ByteSource {
public:
    MemorySource(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    bool ReadExact(uint8_t* out, size_t size) override {
        if (size > size_ - at_) return false;
        std::memcpy(out, data_ + at_, size);
        at_ += size;
        return true;
    }

private:
    const uint8_t* data_;
    size_t size_, at_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    MemorySource source(data, size);
    try {
        while (true) {
            // A small limit, so that the fuzzer reaches the refusal as well as whole frames.
            game::SocketDataFrame frame = game::ReadFrame(source, 4096);
            std::string text = game::SocketProtocol::DecodeText(frame);
            game::ByteArray payload = game::SocketProtocol::Payload(frame);
            if (payload.size() != static_cast<size_t>(frame.Length)) __builtin_trap();
            game::ByteArray pong =
                game::SocketProtocol::AsByteArray(game::SocketDataFrame(game::SocketOpCode::Pong, payload));
            if (pong.size() < payload.size() + 2) __builtin_trap();
        }
    } catch (const game::StreamEndedError&) {
    } catch (const game::FrameTooLargeError&) {
    }
    return 0;
}
