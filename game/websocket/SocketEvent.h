#pragma once
// What crosses from a connection's threads to the main thread: socket events, queued by the
// connection into its server's concurrent queue and drained there once per frame.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "engine/core/Guid.h"

namespace game {

class SocketConnection;

enum class SocketEventType : int32_t {
    Open = 0,
    Close = 1,
    Message = 2,
};

// A GUID from a generator of the socket module's own: connections and events are made on
// background threads, and the engine's random generator belongs to the main thread.
engine::Guid NewSocketGuid();

struct SocketEvent {
    SocketEvent(std::shared_ptr<SocketConnection> connection, SocketEventType type, std::optional<std::string> data)
        : Id(NewSocketGuid()), Type(type), Connection(std::move(connection)), Data(std::move(data)) {}

    engine::Guid Id;
    SocketEventType Type;
    std::shared_ptr<SocketConnection> Connection;
    std::optional<std::string> Data;  // the received text of a Message; none for Open and Close
};

// One received text as the server hands it to listeners and callbacks.
struct SocketMessage {
    SocketMessage(std::shared_ptr<SocketConnection> connection, std::string data)
        : Id(NewSocketGuid()), Connection(std::move(connection)), Data(std::move(data)) {}

    engine::Guid Id;
    std::shared_ptr<SocketConnection> Connection;
    std::string Data;
};

// Where a connection puts its events. Called from the listener and reader threads.
class ISocketEventSink {
public:
    virtual ~ISocketEventSink() = default;
    virtual void Enqueue(SocketEvent event) = 0;
};

// A first-in-first-out queue for any number of producers and one consumer.
class SocketEventQueue : public ISocketEventSink {
public:
    void Enqueue(SocketEvent event) override {
        {
            std::lock_guard lock(mutex_);
            events_.push_back(std::move(event));
        }
        ready_.notify_one();
    }

    // The oldest event, or none when the queue is empty; never waits.
    std::optional<SocketEvent> TryDequeue() {
        std::lock_guard lock(mutex_);
        return PopLocked();
    }

    // The oldest event, waiting up to `timeout` for one to arrive.
    std::optional<SocketEvent> WaitDequeue(std::chrono::milliseconds timeout) {
        std::unique_lock lock(mutex_);
        ready_.wait_for(lock, timeout, [this] { return !events_.empty(); });
        return PopLocked();
    }

    size_t Count() const {
        std::lock_guard lock(mutex_);
        return events_.size();
    }

private:
    std::optional<SocketEvent> PopLocked() {
        if (events_.empty()) return std::nullopt;
        SocketEvent e = std::move(events_.front());
        events_.pop_front();
        return e;
    }

    mutable std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<SocketEvent> events_;
};

}  // namespace game
