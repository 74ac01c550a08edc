#pragma once
// One accepted client of the WebSocket server. Its own thread performs the upgrade handshake and
// then reads frames: text becomes Message events, pings are answered, a close frame or the end
// of the stream closes the connection. Everything sent goes through a bounded outgoing queue
// that a writer thread of the connection's own drains, so that whoever sends (the main thread's
// broadcast, the reader's pongs) never waits for the client. Events go to the server's sink;
// nothing here touches game state.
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
    // From a frame's first byte to its last: a client that stops inside a frame is dropped.
    std::chrono::milliseconds Frame{5000};
    // When every connection is taken, a client that completes its handshake takes the place of
    // the one that has gone longest without sending a frame, if that is longer than this.
    std::chrono::milliseconds Idle{30000};
    // The upgrade request, up to and including its blank line.
    size_t MaxRequest = 16 * 1024;
    uint64_t MaxPayload = MaxFramePayload;
    // The payload bytes a second taken from one client, once it has sent a whole largest frame
    // at once: what it sends faster waits in its stream, and its reader thread, asleep, leaves
    // the processor to the game. Unmasking, decoding and reading a mebibyte costs a millisecond
    // or more, so 64 clients sending large texts flat out would otherwise keep every core busy
    // while the game waits for its turn. 0: no limit.
    uint64_t ReadRate = 256 * 1024;
    // For writing one whole frame; a client that does not take it in time is dropped.
    std::chrono::milliseconds Write{1000};
    // Bytes waiting in the outgoing queue; a client that lets more pile up is dropped. A single
    // frame larger than this still goes out when nothing else waits.
    size_t MaxOutgoing = 4u << 20;
    // After a write the writer looks for more once this long has passed before it goes to
    // sleep, and a frame queued meanwhile waits for that look instead of waking it. A fast game
    // sends an event every few hundred microseconds, and waking a sleeping thread costs the
    // sender (the main thread) more than the write costs the writer. A frame that finds the
    // writer asleep wakes it at once, so sparse traffic goes out without delay.
    std::chrono::microseconds Linger{1000};
};

class SocketConnection;

// The open connections one server allows. A connection takes a slot when its handshake has
// succeeded, just before its reply, and gives it back when it closes; a client that finds no
// slot closes the connection idle longest, when one has been idle long enough, or is refused.
// Shared by the listener's connections; safe from any thread.
class ConnectionSlots {
public:
    explicit ConnectionSlots(size_t capacity) : capacity_(capacity) {}
    bool TryTake();
    void Release();
    size_t Taken() const { return taken_.load(); }
    size_t Capacity() const { return capacity_; }
    // A connection that holds a slot, so that a newcomer may find it idle.
    void Hold(const std::shared_ptr<SocketConnection>& connection);
    // The open connection that has gone longest without a frame, if that is at least `idle`.
    std::shared_ptr<SocketConnection> LongestIdle(std::chrono::milliseconds idle);

private:
    const size_t capacity_;
    std::atomic<size_t> taken_{0};
    std::mutex heldMutex_;
    std::vector<std::weak_ptr<SocketConnection>> held_;
};

// Create with std::make_shared: the connection's thread and its events keep it alive.
class SocketConnection : public std::enable_shared_from_this<SocketConnection> {
public:
    // Takes ownership of the accepted socket. The server is held weakly: once it is gone,
    // events have nowhere to go and are dropped. Without slots there is no limit.
    SocketConnection(int client, std::weak_ptr<ISocketEventSink> server, SocketLimits limits = {},
                     std::shared_ptr<ConnectionSlots> slots = nullptr);
    ~SocketConnection();
    SocketConnection(const SocketConnection&) = delete;
    SocketConnection& operator=(const SocketConnection&) = delete;

    const engine::Guid Id;

    // Runs Establish and then, when the client was upgraded, HandleConnection on the
    // connection's own thread, so that a slow client never holds up the listener.
    void Start();

    // Reads the upgrade request (until its blank line, within the time and size limits),
    // checks it, takes a slot, writes the 101 reply, starts the writer and queues Open. False
    // when the client was refused or went away; the connection is then closed. Runs on the
    // connection's thread.
    bool Establish();
    // The reader loop, until a close frame, the end of the stream or a failure; then closes
    // the connection and queues Close.
    void HandleConnection();
    // One whole frame. Throws StreamEndedError or FrameTooLargeError.
    SocketDataFrame ReadDataFrame();
    // Queues one frame for the writer and returns at once; frames go out whole and in the
    // order they were queued, from whichever thread. The connection is closed (logged) when
    // the client lets more than MaxOutgoing bytes pile up, or does not take a frame within
    // the write limit; a failed write is logged as "Socket exception: " and the description
    // and closes it too. Does nothing once the connection is closed.
    void SendDataFrame(const SocketDataFrame& dataframe);
    // The same for a frame already encoded, shared by every connection it goes to.
    void SendFrameBytes(std::shared_ptr<const ByteArray> bytes);
    // One final, unmasked text frame, the text encoded as ASCII. Called by the main thread.
    void SendMessage(std::string_view message);
    // Frames queued while the writer lingers go out now instead of after its linger: for a
    // sender about to wait for the client's answer to them.
    void Flush();
    // Ends the connection in both directions; the client sees the TCP connection end. Safe
    // from any thread and more than once.
    void CloseConnection();
    // Waits for the connection's threads to end, which they do soon after CloseConnection, or
    // once a reader waiting for room in the server's queue is let go. For the server's
    // tear-down, which must leave no thread of its own running; by a holder of a reference,
    // never from one of those threads.
    void Join();

    bool IsClosed() const { return closed_.load(); }
    // Upgraded: past its handshake (and still so once closed).
    bool IsEstablished() const { return established_.load(); }
    // When the client's last frame arrived (its upgrade, before the first).
    std::chrono::steady_clock::time_point LastFrame() const {
        return std::chrono::steady_clock::time_point(std::chrono::steady_clock::duration(lastFrame_.load()));
    }
    // Bytes queued and not yet taken by the writer.
    size_t QueuedBytes() const;
    // Nothing queued and nothing being written: everything sent so far is in the socket.
    bool Drained() const;

private:
    class Reader;
    void Post(SocketEventType type, std::optional<std::string> data = std::nullopt);
    // Establish's three steps. Each closes the connection (logged where the client is at fault)
    // when it fails: the request, read within the limits and taken from the stream; its check,
    // the slot and the 101 reply; the writer's thread.
    std::optional<std::string> ReadUpgradeRequest();
    bool Upgrade(const std::string& request);
    bool StartWriter();
    // False when the connection was closed under the write or for it (logged).
    bool WriteAll(const uint8_t* bytes, size_t size);
    // The writer thread's body: queued frames, oldest first, until the connection closes.
    void WriteOutgoing();
    static void EndThread(std::thread& thread);
    // After a frame of `payload` bytes: waits, unless the connection closes, while the client is
    // ahead of the read rate.
    void KeepToReadRate(uint64_t payload);

    const int client_;
    const std::weak_ptr<ISocketEventSink> server_;
    const SocketLimits limits_;
    const std::shared_ptr<ConnectionSlots> slots_;
    std::unique_ptr<Reader> reader_;  // used by the connection's thread only
    std::thread ConnectionHandler;
    std::thread writer_;
    mutable std::mutex outgoingMutex_;
    std::condition_variable outgoingReady_;
    std::deque<std::shared_ptr<const ByteArray>> outgoing_;
    size_t outgoingBytes_ = 0;
    bool writerAsleep_ = false;         // waiting for a wake-up rather than lingering; under outgoingMutex_
    std::atomic<bool> writing_{false};  // set with the frame's taking, under outgoingMutex_
    std::atomic<bool> closed_{false};
    std::atomic<bool> established_{false};
    std::atomic<bool> holdsSlot_{false};
    std::atomic<std::chrono::steady_clock::rep> lastFrame_{0};
    // The read rate's allowance: bytes the client may still send at once, as of readCredited_.
    // The connection's thread alone uses them.
    double readAllowance_ = 0;
    std::chrono::steady_clock::time_point readCredited_;
    std::mutex closingMutex_;
    std::condition_variable closing_;  // woken by CloseConnection
};

}  // namespace game
