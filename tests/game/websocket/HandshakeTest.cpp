/*
 * Checks the opening HTTP handshake of a WebSocket connection: parsing the request, accepting or
 * refusing it, the reply, and the test of the Origin header. Most refusals come from one valid
 * request with a line removed, replaced or appended, so that a failure points to that change. The
 * log is part of the contract: captured lines are compared with the expected messages or counted.
 * The accept value is checked against a fixed reply and against the openssl command, so that test
 * needs a shell with openssl on its path.
 */
#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "game/websocket/SocketProtocol.h"

namespace game {
namespace {

// Each of these lines carries its own CRLF, so taking one out of the request leaves no blank line
// behind.
const std::string kLine = "GET /chat HTTP/1.1\r\n";
const std::string kHost = "Host: 127.0.0.1:3141\r\n";
const std::string kUpgrade = "Upgrade: websocket\r\n";
const std::string kConnection = "Connection: Upgrade\r\n";
const std::string kKey = "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n";
const std::string kVersion = "Sec-WebSocket-Version: 13\r\n";
// Built from the constants above, which are initialised in order of definition, so it has to stay
// below them. The last CRLF is the blank line that ends the headers.
const std::string kValid = kLine + kHost + kUpgrade + kConnection + kKey + kVersion + "\r\n";

// These are compared with the logged lines in full, so a change of wording or punctuation in the
// checks has to be made here too.
const char* kNotGet = "Request does not begin with GET.";
const char* kNot11 = "Request is not version 1.1.";
const char* kNoHost = "Request does not have a Host.";
const char* kNoUpgrade = "Request does not have Upgrade: websocket.";
const char* kNoConnection = "Request does not have Connection: Upgrade.";
const char* kNoKey = "Request does not have Sec-WebSocket-Key";
const char* kNoVersion = "Request does not have Sec-WebSocket-Version: 13";

// The line must occur in kValid: otherwise find returns npos and erase throws std::out_of_range.
// Replace has the same precondition.
std::string Without(const std::string& line) {
    std::string r = kValid;
    r.erase(r.find(line), line.size());
    return r;
}
std::string Replace(const std::string& line, const std::string& by) {
    std::string r = kValid;
    r.replace(r.find(line), line.size(), by);
    return r;
}

// Each refused request must log exactly one message, that of the first check it fails, and an
// accepted one must log nothing.
TEST(Handshake, ChecksInOrderWithTheirMessages) {
    struct Case {
        const char* name;
        std::string request;
        const char* log;  // nullptr: upgraded, nothing logged
    };
    // Some neighbouring cases differ by a single character. With two spaces between GET and HTTP
    // nothing is left for the target, and the line is refused; with three, the middle space is the
    // target. A key line with a space after the colon is a header with an empty value and counts,
    // while a colon right at the line end makes no header. The case without Host and Upgrade cuts
    // kHost at kLine.size(), because it directly follows the request line.
    const Case cases[] = {
        {"a valid request", kValid, nullptr},
        {"a browser's request, any path, other headers in any order",
         "GET /some/path?x=1 HTTP/1.1\r\nUser-Agent: Mozilla/5.0\r\n" + kVersion + kKey +
             "Connection: keep-alive, Upgrade\r\nPragma: no-cache\r\n" + kUpgrade + kHost +
             "Sec-WebSocket-Extensions: permessage-deflate\r\n\r\n",
         nullptr},
        {"values trimmed, no space after the colon", Replace(kUpgrade, "Upgrade:websocket  \t\r\n"), nullptr},
        {"two spaces after the colon", Replace(kUpgrade, "Upgrade:  websocket\r\n"), nullptr},
        {"Unicode white space trimmed", Replace(kUpgrade, "Upgrade: websocket\xC2\xA0\r\n"), nullptr},
        {"bare line feeds",
         "GET / HTTP/1.1\nHost: x\nUpgrade: websocket\nConnection: Upgrade\nSec-WebSocket-Key: "
         "k\nSec-WebSocket-Version: 13\n\n",
         nullptr},
        {"an empty key still counts", Replace(kKey, "Sec-WebSocket-Key: \r\n"), nullptr},
        {"POST", Replace(kLine, "POST /chat HTTP/1.1\r\n"), kNotGet},
        {"PATCH is not recognised", Replace(kLine, "PATCH /chat HTTP/1.1\r\n"), kNotGet},
        {"lower-case method", Replace(kLine, "get /chat HTTP/1.1\r\n"), kNotGet},
        {"a leading blank line", "\r\n" + kValid, kNotGet},
        {"a leading space", " " + kValid, kNotGet},
        {"no version", Replace(kLine, "GET /chat HTTP/\r\n"), kNotGet},
        {"no target", Replace(kLine, "GET  HTTP/1.1\r\n"), kNotGet},
        {"a blank target", Replace(kLine, "GET   HTTP/1.1\r\n"), nullptr},  // the path is not looked at
        {"the target does not cross lines", Replace(kLine, "GET /chat\r\n HTTP/1.1\r\n"), kNotGet},
        {"version 1.0", Replace(kLine, "GET /chat HTTP/1.0\r\n"), kNot11},
        {"version 1.1.1", Replace(kLine, "GET /chat HTTP/1.1.1\r\n"), kNot11},
        {"lower-case host name", Replace(kHost, "host: 127.0.0.1\r\n"), kNoHost},
        {"no Host and no Upgrade logs only the first", Without(kUpgrade).erase(kLine.size(), kHost.size()), kNoHost},
        {"Upgrade with capitals", Replace(kUpgrade, "Upgrade: WebSocket\r\n"), kNoUpgrade},
        {"no Upgrade", Without(kUpgrade), kNoUpgrade},
        {"a caret ends the value", Replace(kUpgrade, "Upgrade: web^socket\r\n"), kNoUpgrade},
        {"lower-case upgrade in Connection", Replace(kConnection, "Connection: upgrade\r\n"), kNoConnection},
        {"no Connection", Without(kConnection), kNoConnection},
        {"no key", Without(kKey), kNoKey},
        {"a colon at the line end adds nothing", Replace(kKey, "Sec-WebSocket-Key:\r\n"), kNoKey},
        {"version 8", Replace(kVersion, "Sec-WebSocket-Version: 8\r\n"), kNoVersion},
        {"no version header", Without(kVersion), kNoVersion},
        {"empty text", "", kNotGet},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A capture made anew for each case keeps earlier messages out of the comparison. It
        // precedes the parsing, so a line logged by the constructor would be noticed as well.
        engine::LogCapture log;
        RequestHeader request(c.request);
        EXPECT_EQ(SocketProtocol::CheckConnectionHandshake(request), c.log == nullptr);
        if (c.log)
            EXPECT_EQ(log.Lines(), std::vector<std::string>{c.log});
        else
            EXPECT_TRUE(log.Lines().empty());
    }
}

TEST(Handshake, RequestParsing) {
    RequestHeader greedy("GET /a HTTP/1.1 HTTP/2.0 tail\r\nX-Note: a: b\r\n");
    EXPECT_EQ(greedy.Method, "GET");
    EXPECT_EQ(greedy.Uri, "/a HTTP/1.1");  // runs up to the last " HTTP/" on the line
    EXPECT_EQ(greedy.Version, "2.0");
    // The value starts after the first colon, and later colons belong to it.
    EXPECT_EQ(greedy.Headers.at("X-Note"), "a: b");

    // Header lines count anywhere, the request line included.
    RequestHeader absolute("GET http://example/ HTTP/1.1\r\n");
    EXPECT_EQ(absolute.Uri, "http://example/");
    // The name is the word directly before the colon, so GET is not part of it, and the rest of
    // the line becomes the value.
    EXPECT_EQ(absolute.Headers.at("http"), "//example/ HTTP/1.1");

    RequestHeader unrecognised("PATCH / HTTP/1.1\r\nHost: h\r\n");
    // A request line that does not match leaves the three fields empty instead of throwing, and
    // the headers are still read. The handshake check then refuses such a request with the GET
    // message.
    EXPECT_EQ(unrecognised.Method, "");
    EXPECT_EQ(unrecognised.Uri, "");
    EXPECT_EQ(unrecognised.Version, "");
    EXPECT_EQ(unrecognised.Headers.at("Host"), "h");

    // Names are case-sensitive: these are two headers.
    RequestHeader cased("Host: a\r\nhost: b\r\n");
    EXPECT_EQ(cased.Headers.size(), 2u);

    // Written out rather than with EXPECT_THROW because the name stored in the exception is
    // checked too.
    try {
        // The second Host stands behind the blank line of kValid and still counts as a repeat:
        // parsing does not stop at the end of the headers. The Origin cases below append their
        // line in the same way.
        RequestHeader repeated(kValid + "Host: again\r\n");
        ADD_FAILURE() << "a repeated header was accepted";
    } catch (const RequestHeaderError& e) {
        EXPECT_EQ(e.Name, "Host");
    }
}

TEST(Handshake, ReplyIsByteExact) {
    RequestHeader request(kValid);
    ByteArray reply = SocketProtocol::CreateHandshakeReply(request);
    // Comparing the whole text also fixes the order of the headers and the closing blank line,
    // without which a client would go on waiting for more headers.
    EXPECT_EQ(std::string(reply.begin(), reply.end()),
              "HTTP/1.1 101 Switching Protocols\r\nConnection: Upgrade\r\nUpgrade: websocket\r\n"
              "Sec-WebSocket-Accept: s3pPLMBiTxaQ9kYGzzhZRbK+xOo=\r\n\r\n");
}

// Computes the accept value independently of the game's code: the key's text with the protocol's
// fixed GUID appended, hashed with SHA-1 and written as base64. The key goes into the shell
// command between single quotes, so it must not contain one. printf adds no newline, which would
// change the hash, and -A keeps one out of the output.
std::string AcceptByOpenSslTool(const std::string& key) {
    std::string command = "printf '%s' '" + key +
                          "258EAFA5-E914-47DA-95CA-C5AB0DC85B11' | openssl dgst -sha1 -binary | openssl base64 -A";
    FILE* pipe = popen(command.c_str(), "r");
    // An empty result cannot equal an accept value, which is 28 characters for a 20-byte hash, so
    // a pipe that fails to open fails the test.
    if (!pipe) return "";
    std::string out;
    char buffer[128];
    while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
    pclose(pipe);
    return out;
}

TEST(Handshake, AcceptValueMatchesTheOpenSslTool) {
    // The key is hashed as text and is neither decoded nor checked, so strings that are not base64
    // get an accept value too.
    for (std::string key : {"x3JJHMbDL1EzLkh9GBhXDw==", "AQIDBAUGBwgJCgsMDQ4PEC==", "not base64 at all", "a"}) {
        SCOPED_TRACE(key);
        EXPECT_EQ(SocketProtocol::AcceptKey(key), AcceptByOpenSslTool(key));
    }
}

TEST(Handshake, OriginMustBeThisDevice) {
    // Scheme and host are compared without regard to case, but the host has to match as a whole: a
    // local name or address followed by .example.com is refused, and so is 127.0.0.2. A port may
    // be left out, but if its colon is there a number must follow, and 99999 is beyond the largest
    // port, 65535. A trailing slash or a user name is refused as well.
    const std::pair<const char*, bool> cases[] = {
        {"http://localhost", true},
        {"http://localhost:8080", true},
        {"https://127.0.0.1:3141", true},
        {"http://[::1]:80", true},
        {"https://[::1]", true},
        {"HTTP://LocalHost:1", true},
        {"http://absolute", true},
        {"null", false},
        {"", false},
        {"http://example.com", false},
        {"http://localhost.example.com", false},
        {"http://127.0.0.1.example.com", false},
        {"http://127.0.0.2", false},
        {"http://localhost:99999", false},
        {"http://localhost:", false},
        {"http://localhost/", false},
        {"http://user@localhost", false},
        {"http://[::1]x", false},
        {"ws://localhost", false},
        {"file://", false},
    };
    for (auto [origin, allowed] : cases) {
        SCOPED_TRACE(origin);
        engine::LogCapture log;
        // For the empty origin this still yields a header, with an empty value, and it is refused;
        // a request without the header is accepted below.
        RequestHeader request(kValid + "Origin: " + origin + "\r\n");
        EXPECT_EQ(SocketProtocol::CheckOrigin(request), allowed);
        // A refusal logs one line and an accepted origin none.
        EXPECT_EQ(log.Lines().size(), allowed ? 0u : 1u);
    }
    engine::LogCapture log;
    EXPECT_TRUE(SocketProtocol::CheckOrigin(RequestHeader(kValid)));
    // Unlike Host in the handshake check, the Origin header is found under a lower-case name too;
    // otherwise this request would pass as one without an origin.
    EXPECT_FALSE(SocketProtocol::CheckOrigin(RequestHeader(kValid + "origin: http://example.com\r\n")));
    // The escape byte comes from the client and must not reach a terminal through the log: it is
    // written as a question mark.
    EXPECT_FALSE(SocketProtocol::CheckOrigin(RequestHeader(kValid + "Origin: http://e.com/\x1b[2J\r\n")));
    // Two lines for three calls, since the request without an origin logs nothing.
    EXPECT_EQ(log.Lines(),
              (std::vector<std::string>{"Request comes from an origin that is not on this device: http://example.com",
                                        "Request comes from an origin that is not on this device: http://e.com/?[2J"}));
}

}  // namespace
}  // namespace game
