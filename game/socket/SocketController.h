#pragma once
// The game's WebSocket server: present only while sockets are enabled, bound to the loopback
// interface only (127.0.0.1:3141). A listener thread accepts clients; each connection's
// thread reports what arrives into one concurrent queue, which the main thread drains once
// per frame, keeping the list of open connections, reading each received text into the
// argument type of every registered callback and calling it.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

#include "engine/core/Event.h"
#include "engine/core/Object.h"
#include "game/instructions/Instruction.h"
#include "game/records/Events.h"
#include "game/scenes/SingletonScene.h"
#include "game/socket/ReceivedTextLog.h"
#include "game/websocket/SocketConnection.h"
#include "game/websocket/SocketEvent.h"
#include "game/websocket/TcpListener.h"

namespace game {

// Reads one received text as a value of the given type; false (and nothing logged) when it
// cannot. Members the type lacks are errors.
bool ParseMessage(const std::string& message, std::optional<Instruction>& result);
// The same, with the reason a text could not be read.
bool ParseMessage(const std::string& message, std::optional<Instruction>& result, std::string& why);

// The server's queue of socket events, one lane per connection, bounded by what the texts it
// holds cost: a client that sends faster than the main thread reads waits, its reader thread
// blocked and its TCP stream backed up, instead of filling the game's memory or the lanes of
// the others. Each text costs at least MinimumMessageCost, so a flood of empty texts is
// bounded like a flood of large ones. Open and Close cost nothing and so are held up only
// behind their own connection's messages.
//
// Connections take turns: the next event is that of the connection that has had the fewest
// turns, and among those the one whose oldest event has waited longest. The count goes on from
// frame to frame, so that a lock-step run, which takes one message a frame, serves the
// connections in turn too. A connection that had nothing waiting and sends again is served
// before those that have been waiting all along (as a fair queue serves a new flow first): a
// client that waits for its answer before it sends again never queues behind a flood, and a
// flood cannot use it, since only an empty lane gets it. Within a frame (BeginFrame) a
// connection also hands out at most its share of the frame's messages.
class SocketEventInbox : public ISocketEventSink {
public:
    static constexpr size_t MinimumMessageCost = 1024;

    SocketEventInbox(size_t maxCost, size_t maxCostPerConnection)
        : maxCost_(maxCost), maxCostPerConnection_(maxCostPerConnection) {}
    // What an event counts against the bounds.
    static size_t Cost(const SocketEvent& event);

    // Waits while its connection's lane or the whole queue is full. A connection with nothing
    // waiting always gets one event in, however large. Dropped once the inbox is closed.
    void Enqueue(SocketEvent event) override;
    // Queues the event at once, room or not. For the main thread alone, which is what makes
    // room: were it to wait for room, it would wait for ever.
    void EnqueueWithoutWaiting(SocketEvent event);
    // Starts a frame: until the next BeginFrame each connection that has events waiting now may
    // hand out its part of `messages` (at least one).
    void BeginFrame(size_t messages);
    // The oldest event of a connection that has not had its share; none when there is none,
    // or when it is a message and `messages` is false (it then stays where it is).
    std::optional<SocketEvent> TryDequeue(bool messages = true);
    // Waits until an event is queued, the inbox is closed or the time is up; true when an event
    // is there.
    bool WaitForEvent(std::chrono::milliseconds timeout);
    size_t Count() const;
    // The cost of what waits.
    size_t Bytes() const;
    // Releases every waiting producer and drops whatever comes later.
    void Close();

private:
    void Add(SocketEvent event, size_t cost);  // with the lock held

    struct Lane {
        std::deque<std::pair<uint64_t, SocketEvent>> events;  // with their arrival numbers
        size_t cost = 0;
        size_t taken = 0;   // handed out since BeginFrame
        int64_t turns = 0;  // events handed out, counted from the turn it joined at
    };
    const size_t maxCost_, maxCostPerConnection_;
    mutable std::mutex mutex_;
    std::condition_variable room_;
    std::condition_variable arrived_;
    std::map<const SocketConnection*, Lane> lanes_;
    uint64_t arrivals_ = 0;
    int64_t turn_ = 0;  // the most turns a connection had when it was served last
    size_t count_ = 0, cost_ = 0;
    size_t share_ = SIZE_MAX;
    bool closed_ = false;
};

class SocketController : public SingletonScene<SocketController> {
public:
    static constexpr const char* Address = "127.0.0.1";
    static constexpr int Port = 3141;
    // At most this many open connections, each with its reader and writer threads; a client
    // beyond that is closed once its handshake is done.
    static constexpr size_t MaxConnections = 64;
    // Clients still in their handshake have a limit of their own, so that silent sockets
    // cannot take the open connections' places: a newcomer beyond it drops the one that has
    // waited longest.
    static constexpr size_t MaxPendingHandshakes = 16;
    // The received texts that may wait for the main thread at one time, by their cost (bytes,
    // at least SocketEventInbox::MinimumMessageCost each), in all and for one connection.
    static constexpr size_t MaxQueuedBytes = 8u << 20;
    static constexpr size_t MaxQueuedBytesPerConnection = 1u << 20;
    // Received text dispatched in one frame, by cost; the event that crosses it is the frame's
    // last. Reading a large text costs the main thread time in proportion to its size.
    static constexpr size_t MaxDispatchBytesPerFrame = 1u << 20;
    // Events dispatched in one frame, shared out among the connections that have some waiting.
    static constexpr size_t MaxDispatchMessagesPerFrame = 256;
    // How long the shutdown waits, at most, for the frames still on their way out.
    static constexpr std::chrono::milliseconds DrainTime{200};

    // The port the listener binds; the game's is Port, --port picks another (0: any free one).
    // Set before the server starts; BoundPort() tells the one it got.
    int ListenPort = Port;
    // The bounds each client's connection gets. Set before the server starts.
    SocketLimits ConnectionLimits;
    // The run asked for the server (--port, --lockstep): it runs whatever SocketEnabled says,
    // announces its address on standard output, and a port it cannot bind ends the program
    // with exit code 1, since nothing the run was started for can happen without it.
    bool EnabledByRun = false;
    // False in a replay: the server dispatches what the recording feeds it, and nothing listens.
    bool Listens = true;
    // A fast run keeps no pace of its own: a frame that finds a client more than a quarter of
    // its outgoing bound behind waits for it, so that a bot slower than the game is waited for
    // instead of dropped when its queue overflows. One that stops reading is still dropped, by
    // its write limit.
    bool WaitsForClients = false;
    // Lock-step runs take one message at a time: while set, the next received text (and what
    // was queued behind it) waits in the queue. Open and Close events before it go on.
    bool HoldMessages = false;
    uint16_t BoundPort() const { return boundPort_.load(); }
    bool IsListening() const { return listening_.load(); }
    // Socket events waiting for the next per-frame step, and the size of their texts.
    size_t QueuedEvents() const { return Events->Count(); }
    size_t QueuedBytes() const { return Events->Bytes(); }

    // The open connections, in the order their Open events were processed. Main thread only.
    std::vector<std::shared_ptr<SocketConnection>> Connections;
    engine::Event<const std::shared_ptr<SocketConnection>&> OnOpenEvent;
    engine::Event<const SocketMessage&> OnMessageEvent;
    engine::Event<const std::shared_ptr<SocketConnection>&> OnCloseEvent;

    // Registers owner->method as a receiver of messages read as T. The same pair may be
    // registered twice and is then called twice. An owner that is an engine object is held
    // weakly: once it is destroyed its registrations are skipped instead of called.
    template <class T, class C>
    void On(C* owner, void (C::*method)(T)) {
        Callbacks.push_back(MakeCallback<T>(owner, method));
    }
    // Removes the first registration of the same method on the same owner.
    template <class T, class C>
    void Remove(C* owner, void (C::*method)(T)) {
        auto key = MakeCallback<T>(owner, method);
        for (auto it = Callbacks.begin(); it != Callbacks.end(); ++it)
            if (it->owner == key.owner && it->key == key.key) {
                Callbacks.erase(it);
                return;
            }
    }
    size_t CallbackCount() const { return Callbacks.size(); }

    // Sends the text to every open connection, in the order they opened.
    void Broadcast(const std::string& message);
    // An event as its JSON text.
    void Broadcast(const BaseEvent& event);
    // One event to one connection only (the state a client gets when it connects).
    void Send(const std::shared_ptr<SocketConnection>& connection, const BaseEvent& event);
    // A text, or bytes in one binary frame, to one connection only (the answer to a request).
    void SendText(const std::shared_ptr<SocketConnection>& connection, std::string_view text);
    void SendBinary(const std::shared_ptr<SocketConnection>& connection, ByteArray bytes);
    // Asks the game something instead of telling it: offered every received text first; one it
    // takes (true) it has answered to its sender, and it goes no further: no instruction tree
    // is replaced, no lock-step batch runs, nothing is recorded. Unset, every text goes on.
    std::function<bool(const SocketMessage&)> TakeRequest;
    // Queues a socket event as if a connection had reported it; a replay feeds the recorded
    // run's events this way. An Open without a connection counts for the game's listeners but
    // adds nothing to send to. Never waits: it is called on the main thread, the only one that
    // takes events out, and a frame's events may cost more than one lane holds (in the recorded
    // run they came over several connections). Main thread only.
    void Inject(SocketEvent event) { Events->EnqueueWithoutWaiting(std::move(event)); }
    // Waits until a socket event is queued or the time is up (a lock-step run between batches).
    // A message held back for a batch that has ended is there already. What waits to go out
    // goes first, since the client is likely waiting for it. Main thread only.
    bool WaitForEvent(std::chrono::milliseconds timeout) {
        for (auto& c : Connections) c->Flush();
        return Events->WaitForEvent(timeout);
    }
    // A primitive as its text form.
    template <class T>
    requires std::is_arithmetic_v<T>
    void Broadcast(T value) { Broadcast(std::string(ToText(value))); }

    // The per-frame step: the socket events queued when it begins, oldest first, up to
    // MaxDispatchBytesPerFrame of text and MaxDispatchMessagesPerFrame events, each connection
    // its share of them. Events that arrive meanwhile, or beyond that, wait for the next
    // frame, so clients that keep sending never hold the frame up or crowd the others out.
    void Update() override;

    virtual void OnOpen(const std::shared_ptr<SocketConnection>& connection);
    virtual void OnClose(const std::shared_ptr<SocketConnection>& connection);
    virtual void OnMessage(const SocketMessage& message);

protected:
    void Initialize() override;
    void StartSingleton() override;
    void Teardown() override;

private:
    struct Callback {
        const void* owner = nullptr;
        engine::MethodKey key;
        // Reads the text as the callback's type and calls it; false when the text cannot be read
        // (`why` then says why) or the owner is gone.
        std::function<bool(const std::string&, std::string& why)> invoke;
    };
    template <class T, class C>
    static Callback MakeCallback(C* owner, void (C::*method)(T)) {
        using Arg = std::remove_cvref_t<T>;
        Callback cb;
        cb.owner = owner;
        cb.key = engine::MethodKey::Of(method);
        auto target = [owner] {
            if constexpr (std::is_base_of_v<engine::Object, C>)
                return engine::Ref<C>(owner);
            else
                return owner;
        }();
        cb.invoke = [target, method](const std::string& text, std::string& why) {
            C* owner = nullptr;
            if constexpr (std::is_base_of_v<engine::Object, C>)
                owner = target.Get();
            else
                owner = target;
            if (!owner) return false;
            if constexpr (std::is_arithmetic_v<Arg>) {
                (owner->*method)(FromText<Arg>(text));  // a text that is no number ends the dispatch
            } else {
                std::optional<Arg> value;
                if (!ParseMessage(text, value, why)) return false;
                (owner->*method)(std::move(*value));
            }
            return true;
        };
        return cb;
    }
    template <class T>
    static std::string ToText(T value);
    template <class T>
    static T FromText(const std::string& text);

    void ListenForTcpConnection();
    void ProcessSocketEvent(SocketEvent& event);

    std::vector<Callback> Callbacks;
    std::shared_ptr<SocketEventInbox> Events =
        std::make_shared<SocketEventInbox>(MaxQueuedBytes, MaxQueuedBytesPerConnection);
    std::shared_ptr<ConnectionSlots> slots_ = std::make_shared<ConnectionSlots>(MaxConnections);
    ReceivedTextLog receivedLog_;
    std::unique_ptr<game::TcpListener> TcpListener;
    std::thread TcpListenerThread;
    // Every connection the listener started whose threads may still run: open, in its handshake,
    // or closed and ending. The listener thread alone uses it until the tear-down has joined that
    // thread; the tear-down then closes those that never reached Connections and waits for the
    // threads of all.
    std::vector<std::weak_ptr<SocketConnection>> accepted_;
    std::atomic<uint16_t> boundPort_{0};
    std::atomic<bool> listening_{false};
    // The listener could not bind; the reason, for a run that needs the server.
    std::atomic<bool> bindFailed_{false};
    std::mutex failureMutex_;
    std::string failure_;
    bool failureReported_ = false;
};

}  // namespace game

#include "game/socket/SocketControllerText.h"
