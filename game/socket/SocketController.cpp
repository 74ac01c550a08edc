#include "game/socket/SocketController.h"

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <system_error>
#include <utility>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "game/settings/SettingsController.h"
#include "game/socket/EventJson.h"
#include "game/socket/InstructionReader.h"
#include "game/websocket/SocketProtocol.h"
#include "game/websocket/Utf8.h"

namespace game {

namespace {

// A received text as it goes into the log: one line, whatever the client sent. Control
// characters (a line break in pretty-printed JSON, a terminal escape) are written as escapes;
// everything else, and so every ordinary message, is logged exactly as received.
std::string LoggableText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        auto u = static_cast<unsigned char>(c);
        if (u >= 0x20 && u != 0x7F) {
            out.push_back(c);
            continue;
        }
        switch (c) {
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                out += fmt::format("\\x{:02X}", u);
        }
    }
    return out;
}

}  // namespace

void SocketEventInbox::Enqueue(SocketEvent event) {
    const size_t size = event.Data ? event.Data->size() : 0;
    std::unique_lock lock(mutex_);
    room_.wait(lock, [&] { return closed_ || bytes_ == 0 || bytes_ + size <= maxBytes_; });
    if (closed_) return;
    bytes_ += size;
    ++count_;
    queue_.Enqueue(std::move(event));
    arrived_.notify_all();
}

bool SocketEventInbox::WaitForEvent(std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    arrived_.wait_for(lock, timeout, [&] { return closed_ || count_ > 0; });
    return count_ > 0;
}

std::optional<SocketEvent> SocketEventInbox::TryDequeue() {
    std::lock_guard lock(mutex_);
    auto event = queue_.TryDequeue();
    if (event) --count_;
    if (event && event->Data && !event->Data->empty()) {
        bytes_ -= event->Data->size();
        room_.notify_all();
    }
    return event;
}

size_t SocketEventInbox::Bytes() const {
    std::lock_guard lock(mutex_);
    return bytes_;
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
            std::erase_if(accepted_, [](const std::weak_ptr<SocketConnection>& w) {
                auto c = w.lock();
                return !c || c->IsClosed();
            });
            if (accepted_.size() >= MaxConnections) {
                engine::Log::Warning("Too many connections ({0}); a new client was refused.", accepted_.size());
                ::shutdown(client, SHUT_RDWR);
                ::close(client);
                continue;
            }
            auto connection = std::make_shared<SocketConnection>(client, std::weak_ptr<ISocketEventSink>(Events));
            try {
                // The handshake runs on the connection's own thread, within its time limit, so a
                // client that says nothing never holds up the next one.
                connection->Start();
                accepted_.push_back(connection);
            } catch (const std::system_error& e) {
                // No thread for this client (the system is out of them): drop the client, keep
                // listening.
                engine::Log::Warning("Socket exception: {0}", e.what());
                connection->CloseConnection();
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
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
    // Only what was queued when the step began, and only so much text: a client that keeps
    // sending cannot keep the main thread here.
    size_t text = 0;
    for (size_t pending = Events->Count() + (held_ ? 1 : 0); pending > 0 && text < MaxDispatchBytesPerFrame;
         --pending) {
        if (held_ && HoldMessages) return;
        auto event = held_ ? std::exchange(held_, std::nullopt) : Events->TryDequeue();
        if (!event) return;
        if (HoldMessages && event->Type == SocketEventType::Message) {
            held_ = std::move(event);
            return;
        }
        if (event->Data) text += event->Data->size();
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
            auto it = std::find(Connections.begin(), Connections.end(), event.Connection);
            if (it != Connections.end()) Connections.erase(it);
            OnClose(event.Connection);
            break;
        }
        case SocketEventType::Message: {
            const std::string text = event.Data.value_or("");
            engine::Log::Info("Client sent a message: {0}", LoggableText(text));
            OnMessage(SocketMessage(event.Connection, text));
            break;
        }
    }
}

void SocketController::OnOpen(const std::shared_ptr<SocketConnection>& connection) { OnOpenEvent.Invoke(connection); }

void SocketController::OnClose(const std::shared_ptr<SocketConnection>& connection) { OnCloseEvent.Invoke(connection); }

void SocketController::OnMessage(const SocketMessage& message) {
    OnMessageEvent.Invoke(message);
    // A copy: a callback may register or remove callbacks.
    auto callbacks = Callbacks;
    for (auto& cb : callbacks) cb.invoke(message.Data);
}

void SocketController::Broadcast(const std::string& message) {
    if (Connections.empty()) return;
    // What each connection's SendMessage would make of the text, made once for all of them:
    // the text as ASCII in one final text frame. Event texts are ASCII already.
    const bool ascii =
        std::all_of(message.begin(), message.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    const std::string encoded = ascii ? std::string() : EncodeAscii(message);
    const std::string& text = ascii ? message : encoded;
    const auto frame = std::make_shared<const ByteArray>(
        SocketProtocol::AsByteArray(SocketDataFrame(SocketOpCode::Text, ByteArray(text.begin(), text.end()))));
    // Each connection's writer thread sends it; a failed write or a client that does not take it
    // in time closes that connection, whose Close arrives through the queue.
    for (auto& c : Connections) c->QueueFrame(frame);
}

void SocketController::Broadcast(const BaseEvent& event) { Broadcast(SerializeEvent(event)); }

void SocketController::Send(const std::shared_ptr<SocketConnection>& connection, const BaseEvent& event) {
    if (!connection) return;
    try {
        connection->SendMessage(SerializeEvent(event));
    } catch (const SocketError& e) {
        engine::Log::Warning("Socket exception: {0}", e.what());
    }
}

void SocketController::Teardown() {
    if (TcpListener) {
        TcpListener->Stop();
        if (TcpListenerThread.joinable()) TcpListenerThread.join();
        for (auto& c : Connections) c->CloseConnection();
        // Clients still in their handshake, or whose Open is still queued, end too.
        for (auto& w : accepted_)
            if (auto c = w.lock()) c->CloseConnection();
        accepted_.clear();
        // Readers waiting for room in the queue go on, find their streams closed and end.
        Events->Close();
        TcpListener.reset();
    }
    SingletonScene<SocketController>::Teardown();
}

}  // namespace game
