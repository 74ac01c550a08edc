#include "game/socket/SocketController.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <sys/socket.h>
#include <system_error>
#include <unistd.h>
#include <utility>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "game/settings/SettingsController.h"
#include "game/socket/EventJson.h"
#include "game/socket/InstructionReader.h"
#include "game/websocket/CappedLog.h"
#include "game/websocket/SocketProtocol.h"
#include "game/websocket/Utf8.h"

namespace game {

size_t SocketEventInbox::Cost(const SocketEvent& event) {
    if (event.Type != SocketEventType::Message) return 0;
    return std::max(event.Data ? event.Data->size() : 0, MinimumMessageCost);
}

void SocketEventInbox::Enqueue(SocketEvent event) {
    const size_t cost = Cost(event);
    const SocketConnection* connection = event.Connection.get();
    std::unique_lock lock(mutex_);
    room_.wait(lock, [&] {
        if (closed_) return true;
        auto lane = lanes_.find(connection);
        size_t own = lane == lanes_.end() ? 0 : lane->second.cost;
        return own == 0 || (own + cost <= maxCostPerConnection_ && cost_ + cost <= maxCost_);
    });
    if (closed_) return;
    Add(std::move(event), cost);
}

void SocketEventInbox::EnqueueWithoutWaiting(SocketEvent event) {
    const size_t cost = Cost(event);
    std::lock_guard lock(mutex_);
    if (closed_) return;
    Add(std::move(event), cost);
}

void SocketEventInbox::Add(SocketEvent event, size_t cost) {
    Lane& lane = lanes_[event.Connection.get()];
    // Nothing waited: its turn comes before those of the connections that have waited all along.
    if (lane.events.empty()) lane.turns = turn_ - 1;
    lane.cost += cost;
    lane.events.emplace_back(arrivals_++, std::move(event));
    cost_ += cost;
    ++count_;
    arrived_.notify_all();
}

bool SocketEventInbox::WaitForEvent(std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    arrived_.wait_for(lock, timeout, [&] { return closed_ || count_ > 0; });
    return count_ > 0;
}

void SocketEventInbox::BeginFrame(size_t messages) {
    std::lock_guard lock(mutex_);
    std::erase_if(lanes_, [](const auto& entry) { return entry.second.events.empty(); });
    share_ = lanes_.empty() ? SIZE_MAX : std::max<size_t>(1, messages / lanes_.size());
    for (auto& [connection, lane] : lanes_) lane.taken = 0;
}

std::optional<SocketEvent> SocketEventInbox::TryDequeue(bool messages) {
    std::lock_guard lock(mutex_);
    Lane* oldest = nullptr;
    for (auto& [connection, lane] : lanes_)
        if (!lane.events.empty() && lane.taken < share_ &&
            (!oldest || lane.turns < oldest->turns ||
             (lane.turns == oldest->turns && lane.events.front().first < oldest->events.front().first)))
            oldest = &lane;
    if (!oldest) return std::nullopt;
    if (!messages && oldest->events.front().second.Type == SocketEventType::Message) return std::nullopt;
    turn_ = std::max(turn_, oldest->turns);
    ++oldest->turns;
    SocketEvent event = std::move(oldest->events.front().second);
    oldest->events.pop_front();
    ++oldest->taken;
    const size_t cost = Cost(event);
    // Readers wait here for room, a flood's all at once: woken at every text taken they would
    // take the processor from the main thread only to find their lane still full. They are
    // woken when their lane is half empty, or the queue has an eighth of its bound free, or
    // either has emptied, and then take in many texts at a time.
    const size_t laneLow = maxCostPerConnection_ / 2, low = maxCost_ - maxCost_ / 8;
    const bool room = cost > 0 && ((oldest->cost > laneLow && oldest->cost - cost <= laneLow) ||
                                   (cost_ > low && cost_ - cost <= low) || oldest->cost == cost || cost_ == cost);
    oldest->cost -= cost;
    cost_ -= cost;
    --count_;
    if (room) room_.notify_all();
    return event;
}

size_t SocketEventInbox::Count() const {
    std::lock_guard lock(mutex_);
    return count_;
}

size_t SocketEventInbox::Bytes() const {
    std::lock_guard lock(mutex_);
    return cost_;
}

void SocketEventInbox::Close() {
    {
        std::lock_guard lock(mutex_);
        closed_ = true;
    }
    room_.notify_all();
    arrived_.notify_all();
}

bool ParseMessage(const std::string& message, std::optional<Instruction>& result) {
    result = ParseInstruction(message);
    return result.has_value();
}

bool ParseMessage(const std::string& message, std::optional<Instruction>& result, std::string& why) {
    result = ParseInstruction(message, &why);
    return result.has_value();
}

void SocketController::Initialize() {
    auto* settings = SettingsController::Instance();
    if (EnabledByRun || (settings && settings->Settings().SocketEnabled().Value())) {
        SingletonScene<SocketController>::Initialize();
        return;
    }
    // Sockets off: the scene has no server, nothing listens and nobody registers.
    engine::Destroy(&gameObject());
}

void SocketController::StartSingleton() {
    SingletonScene<SocketController>::StartSingleton();
    if (!Listens) return;
    TcpListener = std::make_unique<game::TcpListener>(Address, static_cast<uint16_t>(ListenPort));
    TcpListenerThread = std::thread([this] { ListenForTcpConnection(); });
}

void SocketController::ListenForTcpConnection() {
    try {
        TcpListener->Start();
        boundPort_ = TcpListener->Port();
        engine::Log::Info("WebSocket server is listening for incoming connections.");
        // Where, for programs that start games on free ports and must find them.
        const std::string where = fmt::format("orbmerge listening on ws://{0}:{1}", Address, boundPort_.load());
        engine::Log::Info("{0}", where);
        if (EnabledByRun) {
            std::printf("%s\n", where.c_str());
            std::fflush(stdout);
        }
        // Announced after the log line, so whoever sees the server listening also finds it logged.
        listening_ = true;
        for (;;) {
            int client = TcpListener->AcceptClient();
            // A closed connection stays until its threads have ended, for the tear-down to wait for.
            std::erase_if(accepted_, [](const std::weak_ptr<SocketConnection>& w) { return w.expired(); });
            // accepted_ is in the order of acceptance, so the first pending one has waited longest.
            std::vector<std::shared_ptr<SocketConnection>> pending;
            for (auto& w : accepted_)
                if (auto c = w.lock(); c && !c->IsClosed() && !c->IsEstablished()) pending.push_back(std::move(c));
            if (pending.size() >= MaxPendingHandshakes) {
                CappedLog::Shared().Warning(
                    nullptr, "Too many clients in their handshake ({0}); the one waiting longest was dropped.",
                    pending.size());
                pending.front()->CloseConnection();
            }
            auto connection = std::make_shared<SocketConnection>(client, std::weak_ptr<ISocketEventSink>(Events),
                                                                 ConnectionLimits, slots_);
            try {
                // The handshake runs on the connection's own thread, within its time limit, so a
                // client that says nothing never holds up the next one.
                connection->Start();
                accepted_.push_back(connection);
            } catch (const std::system_error& e) {
                // No thread for this client (the system is out of them): drop the client, keep
                // listening.
                CappedLog::Shared().Warning(nullptr, "Socket exception: {0}", e.what());
                connection->CloseConnection();
            }
        }
    } catch (const SocketError& e) {
        engine::Log::Info("SocketException {0}", e.what());
        if (!boundPort_.load()) {
            std::lock_guard lock(failureMutex_);
            failure_ = e.what();
            bindFailed_ = true;
        }
    }
    listening_ = false;
}

void SocketController::Update() {
    if (EnabledByRun && bindFailed_ && !failureReported_) {
        failureReported_ = true;
        std::lock_guard lock(failureMutex_);
        std::fprintf(stderr, "orbmerge: cannot listen on ws://%s:%d: %s\n", Address, ListenPort, failure_.c_str());
        engine::Engine::Current().Quit(1);
    }
    receivedLog_.Flush(ReceivedTextLog::Clock::now());
    CappedLog::Shared().Flush(CappedLog::Clock::now());
    if (WaitsForClients) {
        const size_t behind = ConnectionLimits.MaxOutgoing / 4;
        for (auto& c : Connections)
            while (!c->IsClosed() && c->QueuedBytes() > behind)
                std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    // Only what was queued when the step began, and only so much: a client that keeps sending
    // cannot keep the main thread here, nor take the frame's turns from the others.
    Events->BeginFrame(MaxDispatchMessagesPerFrame);
    size_t cost = 0, dispatched = 0;
    for (size_t pending = Events->Count();
         pending > 0 && cost < MaxDispatchBytesPerFrame && dispatched < MaxDispatchMessagesPerFrame; --pending) {
        // A held message stays in the queue, so that one that arrives meanwhile with an
        // earlier turn (a client that waited for its answer) still goes before it.
        auto event = Events->TryDequeue(/*messages=*/!HoldMessages);
        if (!event) return;
        cost += SocketEventInbox::Cost(*event);
        ++dispatched;
        try {
            ProcessSocketEvent(*event);
        } catch (const std::exception& e) {
            // A failing callback ends this message's dispatch; the rest waits for next frame.
            engine::Log::Error("A socket message handler failed: {0}", e.what());
            return;
        } catch (...) {
            engine::Log::Error("A socket message handler failed: {0}", "unknown error");
            return;
        }
    }
}

void SocketController::ProcessSocketEvent(SocketEvent& event) {
    switch (event.Type) {
        case SocketEventType::Open:
            engine::Log::Info("Client opened a connection");
            if (event.Connection) Connections.push_back(event.Connection);
            OnOpen(event.Connection);
            break;
        case SocketEventType::Close: {
            engine::Log::Info("Client closed a connection");
            receivedLog_.Forget(event.Connection.get());
            CappedLog::Shared().Forget(event.Connection.get());
            auto it = std::find(Connections.begin(), Connections.end(), event.Connection);
            if (it != Connections.end()) Connections.erase(it);
            OnClose(event.Connection);
            break;
        }
        case SocketEventType::Message: {
            const std::string text = event.Data.value_or("");
            receivedLog_.Received(event.Connection.get(), text, ReceivedTextLog::Clock::now());
            OnMessage(SocketMessage(event.Connection, text));
            break;
        }
    }
}

void SocketController::OnOpen(const std::shared_ptr<SocketConnection>& connection) { OnOpenEvent.Invoke(connection); }

void SocketController::OnClose(const std::shared_ptr<SocketConnection>& connection) { OnCloseEvent.Invoke(connection); }

void SocketController::OnMessage(const SocketMessage& message) {
    if (TakeRequest && TakeRequest(message)) return;
    OnMessageEvent.Invoke(message);
    // A copy: a callback may register or remove callbacks.
    auto callbacks = Callbacks;
    for (auto& cb : callbacks) {
        std::string why;
        if (!cb.invoke(message.Data, why) && !why.empty())
            CappedLog::Shared().Info(message.Connection.get(),
                                     "Client sent a message that is no instruction ({0}); it was dropped.", why);
    }
}

void SocketController::Broadcast(const std::string& message) {
    if (Connections.empty()) return;
    // What each connection's SendMessage would make of the text, made once for all of them:
    // the text as ASCII in one final text frame. Event texts are ASCII already.
    const bool ascii =
        std::all_of(message.begin(), message.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    const std::string encoded = ascii ? std::string() : EncodeAscii(message);
    const std::string& text = ascii ? message : encoded;
    // Encoded once and shared; each connection's writer sends it, so no client can make the
    // frame wait.
    auto bytes = std::make_shared<const ByteArray>(
        SocketProtocol::AsByteArray(SocketDataFrame(SocketOpCode::Text, ByteArray(text.begin(), text.end()))));
    for (auto& c : Connections) c->SendFrameBytes(bytes);  // nothing once the connection is closed
}

void SocketController::Broadcast(const BaseEvent& event) { Broadcast(SerializeEvent(event)); }

void SocketController::Send(const std::shared_ptr<SocketConnection>& connection, const BaseEvent& event) {
    if (!connection) return;  // a replayed run's openings come from no connection
    try {
        connection->SendMessage(SerializeEvent(event));
    } catch (const SocketError& e) {
        engine::Log::Warning("Socket exception: {0}", e.what());
    }
}

void SocketController::SendText(const std::shared_ptr<SocketConnection>& connection, std::string_view text) {
    if (!connection) return;
    try {
        connection->SendMessage(text);
    } catch (const SocketError& e) {
        engine::Log::Warning("Socket exception: {0}", e.what());
    }
}

void SocketController::SendBinary(const std::shared_ptr<SocketConnection>& connection, ByteArray bytes) {
    if (!connection) return;
    try {
        connection->SendDataFrame(SocketDataFrame(SocketOpCode::Binary, std::move(bytes)));
    } catch (const SocketError& e) {
        engine::Log::Warning("Socket exception: {0}", e.what());
    }
}

void SocketController::Teardown() {
    if (TcpListener) {
        TcpListener->Stop();
        if (TcpListenerThread.joinable()) TcpListenerThread.join();
        // What the game sent last goes out before the connections close, so that a run that
        // ends (its seconds are up, another scene begins) keeps no event from a client that
        // reads. A client that does not read is waited for no longer than the bound.
        for (auto& c : Connections) c->Flush();
        const auto until = std::chrono::steady_clock::now() + DrainTime;
        for (auto& c : Connections)
            while (!c->Drained() && !c->IsClosed() && std::chrono::steady_clock::now() < until)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        for (auto& c : Connections) c->CloseConnection();
        // Clients still in their handshake, or whose Open is still queued, end too.
        for (auto& w : accepted_)
            if (auto c = w.lock()) c->CloseConnection();
        // Readers waiting for room in the queue go on, find their streams closed and end.
        Events->Close();
        // No thread of the server outlives it: one that ended only later might still be running
        // (forgetting its client in the shared log, parsing a request it had read) when the
        // program returns from main and its statics are destroyed. Every one of them returns
        // promptly once its connection is closed and the queue with it.
        for (auto& w : accepted_)
            if (auto c = w.lock()) c->Join();
        accepted_.clear();
        TcpListener.reset();
    }
    SingletonScene<SocketController>::Teardown();
}

}  // namespace game
