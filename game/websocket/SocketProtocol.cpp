/*
 * Checks an upgrade request, builds the reply to it, and turns frames from wire bytes into
 * SocketDataFrame and back. CreateHandshakeReply repeats none of the checks, so
 * CheckConnectionHandshake and CheckOrigin have to come before it. For a received frame,
 * ParseDataFrameHead leaves a length code that ParseDataFrameLength resolves, and Payload and
 * DecodeText rely on the Offset and Length the two have set. AsByteArray goes the other way and
 * works out its own header from Length.
 */
#include "game/websocket/SocketProtocol.h"

#include <stdexcept>

#include <openssl/evp.h>

#include "engine/core/Log.h"
#include "game/websocket/CappedLog.h"
#include "game/websocket/Utf8.h"

namespace game {
namespace {

// Fixed by the WebSocket protocol for computing the accept value.
constexpr std::string_view kGuid = "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";

// Null means the header is absent; a header with an empty value still gives a pointer. It points
// into the request, so it lives no longer than the request's headers.
const std::string* Find(const RequestHeader& r, const char* name) {
    auto it = r.Headers.find(name);
    return it == r.Headers.end() ? nullptr : &it->second;
}

// The result is false whether or not the capped log lets the message through, so a check can log
// and refuse in one return statement.
bool Refuse(const char* message) {
    if (CappedLog::Shared().Allow(message, nullptr, CappedLog::Clock::now())) engine::Log::Warning("{0}", message);
    return false;
}

bool IsLoopbackOrigin(std::string_view origin) {
    std::string lower;
    for (char c : origin) lower.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
    std::string_view rest = lower;
    if (rest == "http://absolute") return true;
    if (rest.starts_with("http://"))
        rest.remove_prefix(7);
    else if (rest.starts_with("https://"))
        rest.remove_prefix(8);
    else
        return false;
    std::string_view host = rest, port;
    // The bracketed address is matched before the search for a colon, which would otherwise cut
    // "[::1]:80" at the first colon inside the brackets.
    if (rest.starts_with("[::1]")) {
        host = rest.substr(0, 5);
        port = rest.substr(5);
    } else if (size_t colon = rest.find(':'); colon != std::string_view::npos) {
        host = rest.substr(0, colon);
        port = rest.substr(colon);
    }
    if (host != "localhost" && host != "127.0.0.1" && host != "[::1]") return false;
    if (port.empty()) return true;
    // Six characters are the colon and five digits, so the value below can reach 99999 at most and
    // cannot overflow before it is compared with 65535. A lone ":" is refused.
    if (port.size() < 2 || port.size() > 6 || port[0] != ':') return false;
    unsigned value = 0;
    for (char c : port.substr(1)) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + static_cast<unsigned>(c - '0');
    }
    return value <= 65535;
}

// Outside text in a log line: printable ASCII only, and not too long.
std::string Printable(std::string_view text) {
    std::string out;
    // Bytes from 0x80 up become '?' whether char is signed or not: they are either negative or
    // above 0x7E.
    for (char c : text.substr(0, 200)) out.push_back(c >= 0x20 && c < 0x7F ? c : '?');
    if (text.size() > 200) out += "...";
    return out;
}

}  // namespace

bool SocketProtocol::CheckConnectionHandshake(const RequestHeader& request) {
    if (request.Method != "GET") return Refuse("Request does not begin with GET.");
    if (request.Version != "1.1") return Refuse("Request is not version 1.1.");
    if (!Find(request, "Host")) return Refuse("Request does not have a Host.");
    const std::string* upgrade = Find(request, "Upgrade");
    if (!upgrade || *upgrade != "websocket") return Refuse("Request does not have Upgrade: websocket.");
    const std::string* connection = Find(request, "Connection");
    // A substring is enough here because this header may list several options, as in "keep-alive,
    // Upgrade".
    if (!connection || connection->find("Upgrade") == std::string::npos)
        return Refuse("Request does not have Connection: Upgrade.");
    if (!Find(request, "Sec-WebSocket-Key")) return Refuse("Request does not have Sec-WebSocket-Key");
    const std::string* version = Find(request, "Sec-WebSocket-Version");
    if (!version || *version != "13") return Refuse("Request does not have Sec-WebSocket-Version: 13");
    return true;
}

bool SocketProtocol::CheckOrigin(const RequestHeader& request) {
    // Browsers always send this header; other spellings are looked at too, so that no letter
    // case slips past.
    for (const auto& [name, value] : request.Headers) {
        // An accepted origin does not end the loop: when several spellings are present, one bad
        // value refuses the request.
        if (!EqualsIgnoreCase(name, "Origin")) continue;
        if (IsLoopbackOrigin(value)) continue;
        CappedLog::Shared().Warning(nullptr, "Request comes from an origin that is not on this device: {0}",
                                    Printable(value));
        return false;
    }
    return true;
}

std::string SocketProtocol::AcceptKey(std::string_view key) {
    std::string input(key);
    input += kGuid;
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    if (EVP_Digest(input.data(), input.size(), digest, &size, EVP_sha1(), nullptr) != 1)
        throw std::runtime_error("SHA-1 is not available");
    unsigned char encoded[4 * ((EVP_MAX_MD_SIZE + 2) / 3) + 1];
    // The 20 bytes of a SHA-1 give 28 characters. EVP_EncodeBlock also writes a terminating zero,
    // which the buffer has room for and the returned length leaves out.
    int length = EVP_EncodeBlock(encoded, digest, static_cast<int>(size));
    return std::string(reinterpret_cast<char*>(encoded), static_cast<size_t>(length));
}

ByteArray SocketProtocol::CreateHandshakeReply(const RequestHeader& request) {
    const std::string* key = Find(request, "Sec-WebSocket-Key");
    std::string reply =
        "HTTP/1.1 101 Switching Protocols\r\nConnection: Upgrade\r\nUpgrade: websocket\r\nSec-WebSocket-Accept: ";
    reply += AcceptKey(key ? *key : std::string());
    reply += "\r\n\r\n";
    return ByteArray(reply.begin(), reply.end());
}

SocketDataFrame SocketProtocol::CreateDataFrame() { return SocketDataFrame(); }

// Length may still be the code 126 or 127 afterwards. Data is a copy of just the bytes passed here
// and ParseDataFrameLength does not touch it, so it must hold the whole frame before Payload is
// called.
void SocketProtocol::ParseDataFrameHead(const ByteArray& bytes, SocketDataFrame& frame) {
    if (bytes.size() < 2) throw std::out_of_range("a frame head has two bytes");
    frame.Fin = (bytes[0] & 0x80) != 0;
    frame.Opcode = static_cast<SocketOpCode>(bytes[0] & 0x0F);
    frame.Mask = (bytes[1] & 0x80) != 0;
    frame.Length = bytes[1] & 0x7F;
    frame.Offset = 2;
    frame.Data = bytes;
}

uint64_t SocketProtocol::AnnouncedLength(const ByteArray& bytes) {
    if (bytes.size() < 2) throw std::out_of_range("a frame head has two bytes");
    uint64_t length = bytes[1] & 0x7F;
    size_t extra = length == 126 ? 2 : length == 127 ? 8 : 0;
    if (extra == 0) return length;
    if (bytes.size() < 2 + extra) throw std::out_of_range("the extended length is incomplete");
    length = 0;
    // Most significant byte first: the bytes 0x01 0x2C give 1 * 256 + 44 = 300.
    for (size_t i = 0; i < extra; ++i) length = length << 8 | bytes[2 + i];
    return length;
}

void SocketProtocol::ParseDataFrameLength(const ByteArray& bytes, SocketDataFrame& frame) {
    // Call this once per head. A 16-bit length that is really 127 would look like the 64-bit code
    // on a second call and move Offset from 4 to 10.
    if (frame.Length != 126 && frame.Length != 127) return;
    bool wide = frame.Length == 127;
    uint64_t length = AnnouncedLength(bytes);
    frame.Length = static_cast<int32_t>(static_cast<uint32_t>(length));
    frame.Offset = wide ? 10 : 4;
}

ByteArray SocketProtocol::Payload(const SocketDataFrame& frame) {
    if (frame.Length < 1) return {};
    // The four key bytes sit between the length fields and the payload: with Offset 2, a mask and
    // Length 5, the payload is bytes 6 to 10 and Data needs at least 11.
    size_t start = static_cast<size_t>(frame.Offset) + (frame.Mask ? 4 : 0);
    size_t length = static_cast<size_t>(frame.Length);
    if (frame.Offset < 0 || frame.Data.size() < start + length) throw std::out_of_range("the frame is incomplete");
    ByteArray payload(frame.Data.begin() + static_cast<ptrdiff_t>(start),
                      frame.Data.begin() + static_cast<ptrdiff_t>(start + length));
    if (frame.Mask) {
        const uint8_t* key = frame.Data.data() + frame.Offset;
        // Only the copy is unmasked; frame.Data stays as received, so calling Payload again gives
        // the same bytes.
        for (size_t i = 0; i < length; ++i) payload[i] ^= key[i % 4];
    }
    return payload;
}

std::string SocketProtocol::DecodeText(const SocketDataFrame& frame) {
    if (frame.Length < 1 || !frame.Mask) return std::string();
    ByteArray payload = Payload(frame);
    return DecodeUtf8(payload.data(), payload.size());
}

ByteArray SocketProtocol::AsByteArray(const SocketDataFrame& frame) {
    // Data may be longer than Length; only the first Length bytes are sent.
    if (frame.Length < 0 || frame.Data.size() < static_cast<size_t>(frame.Length))
        throw std::out_of_range("the frame's data is shorter than its length");
    size_t n = static_cast<size_t>(frame.Length);
    // The seven-bit field holds lengths up to 125 itself, as 126 and 127 announce the wider forms.
    // A payload of 300 bytes gets the four-byte head, with 126, 1, 44 after the first byte.
    size_t head = n <= 125 ? 2 : n <= 65535 ? 4 : 10;
    ByteArray bytes(head + n);
    bytes[0] = static_cast<uint8_t>((frame.Fin ? 0x80 : 0) | (static_cast<uint8_t>(frame.Opcode) & 0x0F));
    if (head == 2) {
        bytes[1] = static_cast<uint8_t>(n);
    } else if (head == 4) {
        bytes[1] = 126;
        bytes[2] = static_cast<uint8_t>(n >> 8);
        bytes[3] = static_cast<uint8_t>(n);
    } else {
        bytes[1] = 127;
        for (int i = 0; i < 8; ++i) bytes[2 + i] = static_cast<uint8_t>(static_cast<uint64_t>(n) >> (56 - 8 * i));
    }
    std::copy(frame.Data.begin(), frame.Data.begin() + static_cast<ptrdiff_t>(n),
              bytes.begin() + static_cast<ptrdiff_t>(head));
    return bytes;
}

std::string OpCodeName(SocketOpCode code) {
    switch (code) {
        case SocketOpCode::Continuation:
            return "Continuation";
        case SocketOpCode::Text:
            return "Text";
        case SocketOpCode::Binary:
            return "Binary";
        case SocketOpCode::Close:
            return "Close";
        case SocketOpCode::Ping:
            return "Ping";
        case SocketOpCode::Pong:
            return "Pong";
    }
    // Reached by codes without a name, such as 3, which gives "3".
    return std::to_string(static_cast<int>(code));
}

SocketDataFrame::SocketDataFrame(SocketOpCode opcode, ByteArray data)
    : Fin(true), Mask(false), Opcode(opcode), Length(0), Offset(0), Data(std::move(data)) {
    // Checks the member, since the parameter has been moved from. Length is set only once the size
    // is known to fit an int32_t.
    if (Data.size() > static_cast<size_t>(INT32_MAX)) throw std::length_error("a frame holds at most 2 GiB");
    Length = static_cast<int32_t>(Data.size());
}

}  // namespace game
