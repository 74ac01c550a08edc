#pragma once
// One accepted client of the WebSocket server. Its own thread performs the upgrade handshake and
// then reads frames: text becomes Message events, pings are answered, a close frame or the end
// of the stream closes the connection. The main thread sends text messages. Events go to the
// server's sink; nothing here touches game state.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "engine/core/Guid.h"
#include "game/websocket/FrameReader.h"
#include "game/websocket/SocketEvent.h"
#include "game/websocket/TcpListener.h"

namespace game {

// The bounds that keep one client from holding up or exhausting the server.
struct SocketLimits {
    // From connecting to the end of the upgrade request.
    std::chrono::milliseconds Handshake{5000};
    // The upgrade request, up to and including its blank line.
    size_t MaxRequest = 16 * 1024;
    uint64_t MaxPayload = MaxFramePayload;
    // For writing one whole frame; a client that does not take it in time is dropped.
    std::chrono::milliseconds Write{100};
};

// Create with std::make_shared: the connection's thread and its events keep it alive.
class SocketConnection : public std::enable_shared_from_this<SocketConnection> {
public:
    // Takes ownership of the accepted socket. The server is held weakly: once it is gone,
    // events have nowhere to go and are dropped.
    SocketConnection(int client, std::weak_ptr<ISocketEventSink> server, SocketLimits limits = {});
    ~SocketConnection();
    SocketConnection(const SocketConnection&) = delete;
    SocketConnection& operator=(const SocketConnection&) = delete;

    const engine::Guid Id;

    // Runs Establish and then, when the client was upgraded, HandleConnection on the
    // connection's own thread, so that a slow client never holds up the listener.
    void Start();

    // Reads the upgrade request (until its blank line, within the time and size limits),
    // checks it, writes the 101 reply and queues Open. False when the client was refused or
    // went away; the connection is then closed. Runs on the connection's thread.
    bool Establish();
    // The reader loop, until a close frame, the end of the stream or a failure; then closes
    // the connection and queues Close.
    void HandleConnection();
    // One whole frame. Throws StreamEndedError or FrameTooLargeError.
    SocketDataFrame ReadDataFrame();
    // Writes one frame whole; writes from several threads never interleave. A frame that
    // cannot be written within the write limit closes the connection (logged). Throws
    // SocketError for a failed write. Does nothing once the connection is closed.
    void SendDataFrame(const SocketDataFrame& dataframe);
    // The same for a frame already encoded (SocketProtocol::AsByteArray).
    void SendEncodedFrame(const ByteArray& bytes);
    // Hands an encoded frame to the connection's writer thread and returns at once: a broadcast
    // encodes its frame once and queues the same bytes on every connection, so the main thread
    // never waits for a socket. Frames go out in the order queued, before any frame sent later
    // by SendDataFrame. A frame not written within the write limit of being queued closes the
    // connection (logged), as does a failed write ("Socket exception: " and the description).
    // Does nothing once the connection is closed.
    void QueueFrame(std::shared_ptr<const ByteArray> bytes);
    // One final, unmasked text frame, the text encoded as ASCII. Failures are logged as
    // "Socket exception: " and the description. Called by the main thread.
    void SendMessage(std::string_view message);
    // Ends the connection in both directions; the client sees the TCP connection end. Safe
    // from any thread and more than once.
    void CloseConnection();

    bool IsClosed() const { return closed_.load(); }

private:
    class Reader;
    void Post(SocketEventType type, std::optional<std::string> data = std::nullopt);
    void WriteAll(const uint8_t* bytes, size_t size, std::chrono::steady_clock::time_point deadline);
    void WriteQueued();
    // Writes every queued frame; called with writeMutex_ held.
    void DrainQueue();

    struct Queued {
        std::shared_ptr<const ByteArray> bytes;
        std::chrono::steady_clock::time_point deadline;
    };

    const int client_;
    const std::weak_ptr<ISocketEventSink> server_;
    const SocketLimits limits_;
    std::unique_ptr<Reader> reader_;  // used by the connection's thread only
    std::thread ConnectionHandler;
    std::mutex writeMutex_;
    // Frames waiting for the writer thread, which starts with the first of them. Lock order:
    // writeMutex_ before queueMutex_.
    std::mutex queueMutex_;
    std::condition_variable queueReady_;
    std::deque<Queued> queue_;
    size_t queuedBytes_ = 0;
    std::thread writer_;
    std::atomic<bool> closed_{false};
};

}  // namespace game
