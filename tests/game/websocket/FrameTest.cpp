/*
 * Pins the byte layout of WebSocket frames, written and read, and the treatment of text that is
 * not valid UTF-8. Most frames start as literal bytes, pass through two parsing steps into a
 * SocketDataFrame, and are then checked by field, payload or decoded text. Written frames are also
 * compared with literal bytes, so a mistake shared by writer and reader would still show. The last
 * two tests call the text helpers directly. Nothing here opens a socket or carries state from one
 * test to the next.
 */
#include <string>

#include <gtest/gtest.h>

#include "game/websocket/SocketProtocol.h"
#include "game/websocket/Utf8.h"

namespace game {
namespace {

// Values are cut to their low eight bits, so an entry above 255 would wrap silently instead of
// failing.
ByteArray Bytes(std::initializer_list<int> values) {
    ByteArray b;
    for (int v : values) b.push_back(static_cast<uint8_t>(v));
    return b;
}

// Reads a whole received frame the way the connection does: head, extended length, the rest.
SocketDataFrame Received(const ByteArray& wire) {
    SocketDataFrame frame = SocketProtocol::CreateDataFrame();
    // The frame filled from the head is handed on to the length step. Neither step asks whether
    // the payload has arrived, so a wire that stops after its length field still parses; several
    // cases below rely on that.
    SocketProtocol::ParseDataFrameHead(wire, frame);
    SocketProtocol::ParseDataFrameLength(wire, frame);
    return frame;
}

// The lengths sit on both sides of each change of format. Up to 125 the second byte is the length
// itself; 126 there announces two length bytes and 127 eight, both big-endian. So 65535 still fits
// as FF FF, while 65536 is 0x10000 and needs the long form, ending in 1, 0, 0.
TEST(Frame, WrittenHeadsByPayloadLength) {
    struct Case {
        size_t length;
        ByteArray head;
    } cases[] = {
        {0, Bytes({0x81, 0x00})},
        {125, Bytes({0x81, 0x7D})},
        {126, Bytes({0x81, 0x7E, 0x00, 0x7E})},
        {65535, Bytes({0x81, 0x7E, 0xFF, 0xFF})},
        {65536, Bytes({0x81, 0x7F, 0, 0, 0, 0, 0, 1, 0, 0})},
        {1 << 20, Bytes({0x81, 0x7F, 0, 0, 0, 0, 0, 0x10, 0, 0})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        ByteArray payload(c.length);
        // Since 7 and 256 share no factor, the pattern repeats only after 256 bytes, so a payload
        // shifted by a few bytes would not compare equal.
        for (size_t i = 0; i < c.length; ++i) payload[i] = static_cast<uint8_t>(i * 7);
        ByteArray wire = SocketProtocol::AsByteArray(SocketDataFrame(SocketOpCode::Text, payload));
        // Stops the test on a wrong size, because the iterator arithmetic below must stay inside
        // the wire.
        ASSERT_EQ(wire.size(), c.head.size() + c.length);
        EXPECT_EQ(ByteArray(wire.begin(), wire.begin() + static_cast<ptrdiff_t>(c.head.size())), c.head);
        EXPECT_EQ(ByteArray(wire.begin() + static_cast<ptrdiff_t>(c.head.size()), wire.end()), payload);
        // And it reads back with the same length and offset.
        SocketDataFrame back = Received(wire);
        EXPECT_EQ(back.Length, static_cast<int32_t>(c.length));
        EXPECT_EQ(back.Offset, static_cast<int32_t>(c.head.size()));
        EXPECT_EQ(SocketProtocol::Payload(back), payload);
    }
}

// The examples of RFC 6455, section 5.7.
TEST(Frame, ProtocolExamples) {
    // A single-frame unmasked text message, as the server writes it.
    ByteArray hello = Bytes({0x81, 0x05, 0x48, 0x65, 0x6c, 0x6c, 0x6f});
    EXPECT_EQ(SocketProtocol::AsByteArray(SocketDataFrame(SocketOpCode::Text, ByteArray{'H', 'e', 'l', 'l', 'o'})),
              hello);
    // Unmasked from a client, it decodes to nothing.
    EXPECT_EQ(SocketProtocol::DecodeText(Received(hello)), "");

    // A single-frame masked text message.
    SocketDataFrame masked = Received(Bytes({0x81, 0x85, 0x37, 0xfa, 0x21, 0x3d, 0x7f, 0x9f, 0x4d, 0x51, 0x58}));
    EXPECT_TRUE(masked.Fin);
    EXPECT_TRUE(masked.Mask);
    EXPECT_EQ(masked.Opcode, SocketOpCode::Text);
    EXPECT_EQ(masked.Length, 5);
    // The offset of a masked frame points just behind the length field, at the four key bytes; the
    // payload itself starts at 6.
    EXPECT_EQ(masked.Offset, 2);
    // Each payload byte is XORed with the key byte at its index modulo four: 0x7f ^ 0x37 gives
    // 0x48, 'H', and the fifth byte meets the first key byte again, 0x58 ^ 0x37 = 0x6f, 'o'.
    EXPECT_EQ(SocketProtocol::DecodeText(masked), "Hello");

    // A fragmented unmasked text message.
    SocketDataFrame first = Received(Bytes({0x01, 0x03, 0x48, 0x65, 0x6c}));
    SocketDataFrame last = Received(Bytes({0x80, 0x02, 0x6c, 0x6f}));
    // Fragments are parsed one by one and not joined: the first names the type, the later one has
    // opcode 0, and Fin marks the end.
    EXPECT_FALSE(first.Fin);
    EXPECT_EQ(first.Opcode, SocketOpCode::Text);
    EXPECT_TRUE(last.Fin);
    EXPECT_EQ(last.Opcode, SocketOpCode::Continuation);

    // An unmasked ping and a masked pong.
    SocketDataFrame ping = Received(Bytes({0x89, 0x05, 0x48, 0x65, 0x6c, 0x6c, 0x6f}));
    EXPECT_EQ(ping.Opcode, SocketOpCode::Ping);
    // Payload returns the bytes of an unmasked frame as they stand, whereas DecodeText gives an
    // empty string for one.
    EXPECT_EQ(SocketProtocol::Payload(ping), (ByteArray{'H', 'e', 'l', 'l', 'o'}));
    SocketDataFrame pong = Received(Bytes({0x8a, 0x85, 0x37, 0xfa, 0x21, 0x3d, 0x7f, 0x9f, 0x4d, 0x51, 0x58}));
    EXPECT_EQ(pong.Opcode, SocketOpCode::Pong);
    EXPECT_EQ(SocketProtocol::Payload(pong), (ByteArray{'H', 'e', 'l', 'l', 'o'}));

    // 256 bytes and 64 KiB of binary data in single unmasked frames: the length fields.
    SocketDataFrame b256 = Received(Bytes({0x82, 0x7E, 0x01, 0x00}));
    EXPECT_EQ(b256.Opcode, SocketOpCode::Binary);
    EXPECT_EQ(b256.Length, 256);
    EXPECT_EQ(b256.Offset, 4);
    SocketDataFrame b64k = Received(Bytes({0x82, 0x7F, 0, 0, 0, 0, 0, 1, 0, 0}));
    EXPECT_EQ(b64k.Length, 65536);
    EXPECT_EQ(b64k.Offset, 10);
}

TEST(Frame, PongsEchoThePingPayload) {
    // A masked ping 1, 2, 3, 4 unmasks to its payload, which a pong carries back.
    ByteArray wire = Bytes({0x89, 0x84, 0x10, 0x20, 0x30, 0x40, 0x11, 0x22, 0x33, 0x44});
    // Unmasking by hand: 0x11 ^ 0x10 = 1, 0x22 ^ 0x20 = 2, and so on.
    ByteArray payload = SocketProtocol::Payload(Received(wire));
    EXPECT_EQ(payload, Bytes({1, 2, 3, 4}));
    // The written pong has no mask bit and no key: 0x8A is the final flag 0x80 plus opcode 10,
    // followed by the plain length.
    EXPECT_EQ(SocketProtocol::AsByteArray(SocketDataFrame(SocketOpCode::Pong, payload)),
              Bytes({0x8A, 0x04, 1, 2, 3, 4}));
    EXPECT_EQ(SocketProtocol::AsByteArray(SocketDataFrame(SocketOpCode::Pong, Bytes({7, 8, 9}))),
              Bytes({0x8A, 0x03, 7, 8, 9}));
    EXPECT_EQ(SocketProtocol::AsByteArray(SocketDataFrame(SocketOpCode::Pong, {})), Bytes({0x8A, 0x00}));
}

TEST(Frame, HeadFields) {
    SocketDataFrame rsv = Received(Bytes({0xF1, 0x80}));  // RSV bits are ignored
    EXPECT_TRUE(rsv.Fin);
    EXPECT_EQ(rsv.Opcode, SocketOpCode::Text);
    EXPECT_TRUE(rsv.Mask);
    EXPECT_EQ(rsv.Length, 0);
    // The wire holds no key bytes at all, so decoding an empty payload must not reach for them.
    EXPECT_EQ(SocketProtocol::DecodeText(rsv), "");  // masked, but empty

    SocketDataFrame unnamed = Received(Bytes({0x03, 0x00}));
    EXPECT_FALSE(unnamed.Fin);
    // An opcode without a name is shown as its decimal number, up to 15, the largest that four
    // bits can hold.
    EXPECT_EQ(OpCodeName(unnamed.Opcode), "3");
    EXPECT_EQ(OpCodeName(SocketOpCode::Continuation), "Continuation");
    EXPECT_EQ(OpCodeName(static_cast<SocketOpCode>(15)), "15");

    SocketDataFrame fresh = SocketProtocol::CreateDataFrame();
    EXPECT_FALSE(fresh.Fin || fresh.Mask);
    EXPECT_EQ(fresh.Length, 0);
    EXPECT_EQ(fresh.Offset, 0);
    EXPECT_TRUE(fresh.Data.empty());
}

TEST(Frame, SixtyFourBitLengthsKeepTheirLowBitsButAnnounceTheWhole) {
    ByteArray huge = Bytes({0x81, 0xFF, 0, 0, 0, 1, 0, 0, 0, 5});  // 4 GiB + 5
    SocketDataFrame frame = Received(huge);
    // Length is a signed 32-bit field and keeps the low half of the eight bytes, here 5.
    // AnnouncedLength returns all 64 bits, so a size limit has to be tested against that value; by
    // Length this frame would look tiny.
    EXPECT_EQ(frame.Length, 5);
    EXPECT_EQ(SocketProtocol::AnnouncedLength(huge), (uint64_t{1} << 32) + 5);
    // Low bits of 0x80000000 turn Length negative, so it cannot be taken for a valid size
    // unchecked.
    EXPECT_EQ(Received(Bytes({0x81, 0xFF, 0, 0, 0, 0, 0x80, 0, 0, 0})).Length, INT32_MIN);
    EXPECT_EQ(SocketProtocol::AnnouncedLength(Bytes({0x81, 0x7E, 0x12, 0x34})), 0x1234u);
    EXPECT_EQ(SocketProtocol::AnnouncedLength(Bytes({0x81, 0x05})), 5u);
}

TEST(Frame, ShortInputIsRefusedNotOverread) {
    SocketDataFrame frame;
    EXPECT_THROW(SocketProtocol::ParseDataFrameHead(Bytes({0x81}), frame), std::out_of_range);
    // 0xFE is the mask bit plus 126, which calls for two length bytes. The head alone is complete,
    // so this step succeeds, and the next one fails because just one of the two is present.
    SocketProtocol::ParseDataFrameHead(Bytes({0x81, 0xFE, 0x01}), frame);
    EXPECT_THROW(SocketProtocol::ParseDataFrameLength(Bytes({0x81, 0xFE, 0x01}), frame), std::out_of_range);
    // Five payload bytes are announced and one is there. Parsing accepts this; the missing bytes
    // are noticed when the text is decoded.
    SocketDataFrame truncated = Received(Bytes({0x81, 0x85, 1, 2, 3, 4, 'a'}));
    EXPECT_THROW(SocketProtocol::DecodeText(truncated), std::out_of_range);
    // A frame built by hand can claim more than it holds, 10 bytes against 2, and the writer has
    // to refuse it rather than read past the data.
    SocketDataFrame lying(true, false, SocketOpCode::Text, 10, 0, Bytes({1, 2}));
    EXPECT_THROW(SocketProtocol::AsByteArray(lying), std::out_of_range);
}

TEST(Frame, TextDecodingReplacesInvalidUtf8) {
    // Masked with a zero key, so the payload is as written.
    auto decode = [](const std::string& payload) {
        ByteArray wire(6 + payload.size(), 0);
        wire[0] = 0x81;
        // The length shares its byte with the mask bit, so this helper is good for payloads of up
        // to 125 bytes.
        wire[1] = static_cast<uint8_t>(0x80 | payload.size());
        for (size_t i = 0; i < payload.size(); ++i) wire[6 + i] = static_cast<uint8_t>(payload[i]);
        return SocketProtocol::DecodeText(Received(wire));
    };
    EXPECT_EQ(decode("{\"OpCode\":2}"), "{\"OpCode\":2}");
    EXPECT_EQ(decode("\xE4\xB8\xAD"), "\xE4\xB8\xAD");  // 中
    // The literal is split because b is a hex digit and would otherwise be read as part of the
    // escape.
    EXPECT_EQ(decode("a\xFF"
                     "b"),
              "a\xEF\xBF\xBD"
              "b");
}

TEST(Utf8, MaximalSubpartsBecomeOneReplacementEach) {
    const std::string R = "\xEF\xBF\xBD";
    // A broken sequence gives one replacement for the longest prefix that could still have become
    // valid. In the first case F1 80 80, E1 80 and C2 are such prefixes, one replacement each,
    // while the stray 80 and BF count singly. E0 cannot be followed by 80, so E0 80 AF gives
    // three, but the cut-off F0 9F 98 was valid so far and gives one.
    const std::pair<std::string, std::string> cases[] = {
        // The example of the Unicode standard (table 3-8).
        {"\x61\xF1\x80\x80\xE1\x80\xC2\x62\x80\x63\x80\xBF\x64", "a" + R + R + R + "b" + R + "c" + R + R + "d"},
        {"\xC0\xAF", R + R},                  // overlong
        {"\xE0\x80\xAF", R + R + R},          // overlong, three bytes
        {"\xED\xA0\x80", R + R + R},          // a surrogate
        {"\xF4\x90\x80\x80", R + R + R + R},  // above U+10FFFF
        {"\xF0\x9F\x98", R},                  // truncated at the end
        {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
        {"", ""},
    };
    for (const auto& [in, out] : cases) {
        SCOPED_TRACE(in);
        EXPECT_EQ(DecodeUtf8(in), out);
    }
}

TEST(Utf8, AsciiAndTrimming) {
    EXPECT_EQ(EncodeAscii("{\"a\":1}"), "{\"a\":1}");
    // One question mark stands for a whole character, not for a byte: the two-byte and the
    // four-byte character give one each, as does the invalid FF.
    EXPECT_EQ(EncodeAscii("a\xC3\xA9\xF0\x9F\x98\x80"
                          "b\xFF"),
              "a??b?");
    // White space beyond ASCII, U+3000 and U+00A0, is trimmed too; the space inside stays.
    EXPECT_EQ(TrimWhiteSpace(" \t\r\nx y\xE3\x80\x80\xC2\xA0"), "x y");
    EXPECT_EQ(TrimWhiteSpace("\xC2\xA0"), "");
    EXPECT_EQ(TrimWhiteSpace("x\xA0"), "x\xA0");  // a stray continuation byte is not white space
}

}  // namespace
}  // namespace game
