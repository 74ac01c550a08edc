#pragma once
// Loopback test helpers: a raw TCP client that speaks bytes, and a fixture that accepts clients
// on an ephemeral port and runs a SocketConnection for each.
#include <arpa/inet.h>
#include <chrono>
#include <fstream>
#include <linux/sockios.h>
#include <memory>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "game/websocket/SocketConnection.h"
#include "game/websocket/SocketProtocol.h"

namespace game::test {

using namespace std::chrono_literals;

// How long a test waits for something that takes milliseconds when all is well: long enough for
// a sanitized build on a loaded two-core machine. Reaching it is the failure; nothing waits for
// it to pass when all is well.
inline constexpr std::chrono::milliseconds kPatience = 60s;

inline const std::string kRequest =
    "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
    "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n";
inline const std::string kReply =
    "HTTP/1.1 101 Switching Protocols\r\nConnection: Upgrade\r\nUpgrade: websocket\r\n"
    "Sec-WebSocket-Accept: s3pPLMBiTxaQ9kYGzzhZRbK+xOo=\r\n\r\n";

// A frame as a client sends it: masked with `key`.
inline ByteArray ClientFrame(uint8_t opcode, const std::string& payload, bool fin = true,
                             std::array<uint8_t, 4> key = {0x11, 0x22, 0x33, 0x44}) {
    ByteArray f;
    f.push_back(static_cast<uint8_t>((fin ? 0x80 : 0) | opcode));
    size_t n = payload.size();
    if (n <= 125) {
        f.push_back(static_cast<uint8_t>(0x80 | n));
    } else if (n <= 65535) {
        f.push_back(0x80 | 126);
        f.push_back(static_cast<uint8_t>(n >> 8));
        f.push_back(static_cast<uint8_t>(n));
    } else {
        f.push_back(0x80 | 127);
        for (int i = 7; i >= 0; --i) f.push_back(static_cast<uint8_t>(static_cast<uint64_t>(n) >> (8 * i)));
    }
    f.insert(f.end(), key.begin(), key.end());
    for (size_t i = 0; i < n; ++i) f.push_back(static_cast<uint8_t>(payload[i]) ^ key[i % 4]);
    return f;
}

class RawClient {
public:
    explicit RawClient(uint16_t port, int receiveBuffer = 0) {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        if (receiveBuffer > 0) setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(port);
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    }
    ~RawClient() { ::close(fd_); }
    bool Connected() const { return connected_; }

    void Send(const std::string& bytes) const { SendRaw(bytes.data(), bytes.size()); }
    void Send(const ByteArray& bytes) const { SendRaw(bytes.data(), bytes.size()); }

    // Up to `size` bytes, whatever arrived before the time ran out or the stream ended.
    ByteArray Receive(size_t size, std::chrono::milliseconds timeout = kPatience) {
        ByteArray out;
        auto deadline = std::chrono::steady_clock::now() + timeout;
        while (out.size() < size) {
            auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) break;
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) break;
            uint8_t buffer[65536];
            ssize_t n = ::recv(fd_, buffer, std::min(sizeof buffer, size - out.size()), 0);
            if (n <= 0) {
                ended_ = true;
                break;
            }
            out.insert(out.end(), buffer, buffer + n);
        }
        return out;
    }
    std::string ReceiveText(size_t size, std::chrono::milliseconds timeout = kPatience) {
        ByteArray b = Receive(size, timeout);
        return std::string(b.begin(), b.end());
    }
    // True when the server ended the connection (after any bytes still unread) in time.
    bool WaitEnded(std::chrono::milliseconds timeout = kPatience) {
        auto deadline = std::chrono::steady_clock::now() + timeout;
        while (!ended_ && std::chrono::steady_clock::now() < deadline) Receive(1 << 20, 50ms);
        return ended_;
    }
    bool Ended() const { return ended_; }
    // True once the peer's end has acknowledged every byte sent so far: it waits in the peer's
    // socket or the peer has read it.
    bool WaitAcknowledged(std::chrono::milliseconds timeout = kPatience) const {
        auto deadline = std::chrono::steady_clock::now() + timeout;
        int unacknowledged = 0;
        while (::ioctl(fd_, SIOCOUTQ, &unacknowledged) == 0 && unacknowledged > 0 &&
               std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(1ms);
        return unacknowledged == 0;
    }

    // Sends the standard request and expects the standard reply.
    void Handshake() {
        Send(kRequest);
        ASSERT_EQ(ReceiveText(kReply.size()), kReply);
    }
    // One server frame: head and payload.
    std::pair<ByteArray, std::string> ReceiveFrame(std::chrono::milliseconds timeout = kPatience) {
        ByteArray head = Receive(2, timeout);
        if (head.size() < 2) return {head, ""};
        size_t n = head[1] & 0x7F;
        size_t extra = n == 126 ? 2 : n == 127 ? 8 : 0;
        if (extra) {
            ByteArray ext = Receive(extra, timeout);
            head.insert(head.end(), ext.begin(), ext.end());
            n = 0;
            for (size_t i = 0; i < extra; ++i) n = n << 8 | ext[i];
        }
        return {head, ReceiveText(n, timeout)};
    }
    // Makes the kernel reset the connection instead of closing it in order.
    void Reset() {
        linger l{1, 0};
        setsockopt(fd_, SOL_SOCKET, SO_LINGER, &l, sizeof l);
        ::close(fd_);
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    }
    void ShutdownWrite() { ::shutdown(fd_, SHUT_WR); }
    // Ends both directions; a thread blocked sending or receiving on this client returns.
    void Shutdown() { ::shutdown(fd_, SHUT_RDWR); }

private:
    void SendRaw(const void* data, size_t size) const {
        auto* p = static_cast<const char*>(data);
        while (size > 0) {
            ssize_t n = ::send(fd_, p, size, MSG_NOSIGNAL);
            if (n <= 0) return;
            p += n, size -= static_cast<size_t>(n);
        }
    }
    int fd_ = -1;
    bool connected_ = false;
    bool ended_ = false;
};

// True once `client` has sent nothing that the server's end of the connection (`serverFd`) has
// not read: the server has taken everything so far off its socket.
inline bool WaitReadByServer(const RawClient& client, int serverFd, std::chrono::milliseconds timeout = kPatience) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    if (!client.WaitAcknowledged(timeout)) return false;
    int unread = 0;
    while (::ioctl(serverFd, FIONREAD, &unread) == 0 && unread > 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(1ms);
    return unread == 0;
}

// True once thread `tid` of this process is blocked in system call `number` (`SYS_accept4`, ...).
inline bool WaitBlockedIn(pid_t tid, long number, std::chrono::milliseconds timeout = kPatience) {
    const std::string path = "/proc/self/task/" + std::to_string(tid) + "/syscall";
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        // The call's number while the thread is blocked in one, "running" while it runs.
        std::ifstream file(path);
        long current = -1;
        if (file >> current && current == number) return true;
        std::this_thread::sleep_for(1ms);
    }
    return false;
}

inline bool WaitForLine(const engine::LogCapture& log, const std::string& line,
                        std::chrono::milliseconds timeout = kPatience) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        if (log.Contains(line)) return true;
        std::this_thread::sleep_for(5ms);
    }
    return log.Contains(line);
}

class SocketFixture : public ::testing::Test {
protected:
    void SetUp() override { listener.Start(); }

    void TearDown() override {
        for (auto& c : connections) c->CloseConnection();
        // As the server's tear-down does: once its threads have ended, a connection is held by
        // nothing but this fixture and the events it queued, and is destroyed here.
        for (auto& c : connections) c->Join();
        while (queue->TryDequeue()) {
        }
        for (auto& c : connections) EXPECT_EQ(c.use_count(), 1) << "a connection thread did not end";
        connections.clear();
    }

    uint16_t Port() const { return listener.Port(); }

    // Accepts the next client (which must have connected already) and starts its connection.
    std::shared_ptr<SocketConnection> Accept(SocketLimits limits = {}) {
        if (!listener.WaitForClient(kPatience)) {
            ADD_FAILURE() << "no client connected";
            return std::make_shared<SocketConnection>(-1, queue, limits);
        }
        int fd = listener.AcceptClient();
        acceptedFd = fd;
        auto c = std::make_shared<SocketConnection>(fd, queue, limits);
        c->Start();
        connections.push_back(c);
        return c;
    }

    std::optional<SocketEvent> Next(std::chrono::milliseconds timeout = kPatience) {
        return queue->WaitDequeue(timeout);
    }

    // Expects the next event to be of `type` on `connection`.
    void ExpectEvent(SocketEventType type, const std::shared_ptr<SocketConnection>& connection,
                     std::optional<std::string> data = std::nullopt) {
        auto e = Next();
        ASSERT_TRUE(e.has_value()) << "no event";
        EXPECT_EQ(e->Type, type);
        EXPECT_EQ(e->Connection, connection);
        EXPECT_EQ(e->Data, data);
    }

    TcpListener listener{"127.0.0.1", 0};
    std::shared_ptr<SocketEventQueue> queue = std::make_shared<SocketEventQueue>();
    std::vector<std::shared_ptr<SocketConnection>> connections;
    int acceptedFd = -1;  // the server's end of the last accepted client; its connection owns it
};

}  // namespace game::test
