#include "game/websocket/SocketConnection.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <system_error>
#include <unistd.h>

#include <openssl/crypto.h>

#include "engine/core/Log.h"
#include "game/websocket/CappedLog.h"
#include "game/websocket/SocketProtocol.h"
#include "game/websocket/Utf8.h"

namespace game {

using Clock = std::chrono::steady_clock;

// Buffered, blocking reads from the client's socket. The handshake may read past the end of
// the request; those bytes stay here for the first frame.
class SocketConnection::Reader : public ByteSource {
public:
    // The buffer holds at least a whole upgrade request.
    Reader(int fd, size_t capacity) : fd_(fd), buffer_(std::max<size_t>(capacity, 16 * 1024)) {}

    bool ReadExact(uint8_t* out, size_t size) override {
        while (size > 0) {
            if (begin_ == end_) {
                if (deadline_ && !WaitBefore(*deadline_)) return false;
                // Large payloads go straight to their place.
                if (size >= buffer_.size()) {
                    ssize_t n = Receive(out, size);
                    if (n <= 0) return false;
                    out += n, size -= static_cast<size_t>(n);
                    continue;
                }
                if (!Fill()) return false;
            }
            size_t take = std::min(size, end_ - begin_);
            std::memcpy(out, buffer_.data() + begin_, take);
            begin_ += take, out += take, size -= take;
        }
        return true;
    }

    // Waits until `deadline` for more bytes.
    enum class Wait { Data, Timeout, Ended };
    Wait FillBefore(Clock::time_point deadline) {
        while (true) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (left <= 0) return Wait::Timeout;
            pollfd p{fd_, POLLIN, 0};
            int r = ::poll(&p, 1, static_cast<int>(left));
            if (r < 0 && errno == EINTR) continue;
            if (r == 0) continue;  // re-checks the deadline
            return Fill() ? Wait::Data : Wait::Ended;
        }
    }

    // Until the next byte is there (true) or the stream has ended; bytes buffered already count.
    bool WaitForByte() {
        if (begin_ != end_) return true;
        return Fill();
    }
    // Reads after this fail once `deadline` has passed (TimedOut then tells); none: no limit.
    void SetDeadline(std::optional<Clock::time_point> deadline) {
        deadline_ = deadline;
        timedOut_ = false;
    }
    bool TimedOut() const { return timedOut_; }

    std::string_view Buffered() const {
        return {reinterpret_cast<const char*>(buffer_.data()) + begin_, end_ - begin_};
    }
    void Consume(size_t size) { begin_ += size; }

private:
    // True once the socket has something to read (or has ended) before `deadline`.
    bool WaitBefore(Clock::time_point deadline) {
        while (true) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            pollfd p{fd_, POLLIN, 0};
            int r = ::poll(&p, 1, static_cast<int>(std::max<int64_t>(left, 0)));
            if (r < 0 && errno == EINTR) continue;
            if (r != 0) return true;
            if (left <= 0) {
                timedOut_ = true;
                return false;
            }
        }
    }
    ssize_t Receive(uint8_t* out, size_t size) {
        while (true) {
            ssize_t n = ::recv(fd_, out, size, 0);
            if (n < 0 && errno == EINTR) continue;
            return n;
        }
    }
    bool Fill() {
        if (begin_ == end_) begin_ = end_ = 0;
        if (end_ == buffer_.size()) {
            std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
            end_ -= begin_, begin_ = 0;
            if (end_ == buffer_.size()) return true;  // full; the caller decides
        }
        ssize_t n = Receive(buffer_.data() + end_, buffer_.size() - end_);
        if (n <= 0) return false;
        end_ += static_cast<size_t>(n);
        return true;
    }

    int fd_;
    std::vector<uint8_t> buffer_;
    size_t begin_ = 0, end_ = 0;
    std::optional<Clock::time_point> deadline_;
    bool timedOut_ = false;
};

bool ConnectionSlots::TryTake() {
    size_t taken = taken_.load();
    while (taken < capacity_)
        if (taken_.compare_exchange_weak(taken, taken + 1)) return true;
    return false;
}

void ConnectionSlots::Release() { taken_.fetch_sub(1); }

void ConnectionSlots::Hold(const std::shared_ptr<SocketConnection>& connection) {
    std::lock_guard lock(heldMutex_);
    std::erase_if(held_, [](const std::weak_ptr<SocketConnection>& w) {
        auto c = w.lock();
        return !c || c->IsClosed();
    });
    held_.push_back(connection);
}

std::shared_ptr<SocketConnection> ConnectionSlots::LongestIdle(std::chrono::milliseconds idle) {
    std::lock_guard lock(heldMutex_);
    std::shared_ptr<SocketConnection> longest;
    for (auto& w : held_)
        if (auto c = w.lock(); c && !c->IsClosed() && (!longest || c->LastFrame() < longest->LastFrame()))
            longest = std::move(c);
    if (longest && Clock::now() - longest->LastFrame() >= idle) return longest;
    return nullptr;
}

SocketConnection::SocketConnection(int client, std::weak_ptr<ISocketEventSink> server, SocketLimits limits,
                                   std::shared_ptr<ConnectionSlots> slots)
    : Id(NewSocketGuid()),
      client_(client),
      server_(std::move(server)),
      limits_(limits),
      slots_(std::move(slots)),
      reader_(std::make_unique<Reader>(client, limits.MaxRequest)),
      readAllowance_(static_cast<double>(limits.MaxPayload)),
      readCredited_(Clock::now()) {}

SocketConnection::~SocketConnection() {
    EndThread(ConnectionHandler);
    EndThread(writer_);
    if (client_ >= 0) ::close(client_);
}

void SocketConnection::EndThread(std::thread& thread) {
    if (!thread.joinable()) return;
    // Each thread holds a reference, so the last one may be dropped on that very thread.
    if (thread.get_id() == std::this_thread::get_id())
        thread.detach();
    else
        thread.join();
}

void SocketConnection::Join() {
    // The reader starts the writer, so once the reader has ended the writer's thread is set
    // for good.
    if (ConnectionHandler.joinable()) ConnectionHandler.join();
    if (writer_.joinable()) writer_.join();
}

void SocketConnection::Start() {
    ConnectionHandler = std::thread([self = shared_from_this()]() mutable {
        const bool upgraded = self->Establish();
        // The handshake's digest gave this thread OpenSSL state of its own, freed only when the
        // thread ends; a thread that is still reading when the program ends the orderly way
        // would leave it behind. Nothing on this thread uses OpenSSL after the handshake.
        OPENSSL_thread_stop();
        if (upgraded) self->HandleConnection();
        self.reset();
    });
}

void SocketConnection::Post(SocketEventType type, std::optional<std::string> data) {
    if (auto server = server_.lock()) server->Enqueue(SocketEvent(shared_from_this(), type, std::move(data)));
}

bool SocketConnection::Establish() {
    std::optional<std::string> request = ReadUpgradeRequest();
    if (!request || !Upgrade(*request) || closed_ || !StartWriter()) return false;
    established_ = true;
    Post(SocketEventType::Open);
    return true;
}

std::optional<std::string> SocketConnection::ReadUpgradeRequest() {
    // Read up to the blank line that ends the request: a request may arrive in several pieces,
    // and bytes after it (a client that does not wait for the reply) belong to the first frame.
    const auto deadline = Clock::now() + limits_.Handshake;
    size_t requestSize = 0;
    while (true) {
        std::string_view buffered = reader_->Buffered();
        size_t crlf = buffered.find("\r\n\r\n"), lf = buffered.find("\n\n");
        size_t end =
            std::min(crlf == std::string_view::npos ? crlf : crlf + 4, lf == std::string_view::npos ? lf : lf + 2);
        if (end != std::string_view::npos && end <= limits_.MaxRequest) {
            requestSize = end;
            break;
        }
        if (buffered.size() >= limits_.MaxRequest) {
            CappedLog::Shared().Warning(nullptr, "Client sent an upgrade request longer than {0} bytes.",
                                        limits_.MaxRequest);
            CloseConnection();
            return std::nullopt;
        }
        auto wait = reader_->FillBefore(deadline);
        if (wait == Reader::Wait::Timeout) {
            CappedLog::Shared().Warning(nullptr, "Client did not complete its upgrade request within {0} ms.",
                                        limits_.Handshake.count());
            CloseConnection();
            return std::nullopt;
        }
        if (wait == Reader::Wait::Ended) {
            CloseConnection();
            return std::nullopt;
        }
    }
    std::string text = DecodeUtf8(reader_->Buffered().substr(0, requestSize));
    reader_->Consume(requestSize);
    return text;
}

bool SocketConnection::Upgrade(const std::string& text) {
    try {
        RequestHeader request(text);
        if (!SocketProtocol::CheckConnectionHandshake(request) || !SocketProtocol::CheckOrigin(request)) {
            CloseConnection();
            return false;
        }
        if (slots_) {
            bool taken = slots_->TryTake();
            if (!taken)
                if (auto idle = slots_->LongestIdle(limits_.Idle)) {
                    CappedLog::Shared().Warning(
                        nullptr, "Every connection is taken; the one idle longest ({0} s without a frame) was closed.",
                        std::chrono::duration_cast<std::chrono::seconds>(Clock::now() - idle->LastFrame()).count());
                    idle->CloseConnection();
                    taken = slots_->TryTake();
                }
            if (!taken) {
                CappedLog::Shared().Warning(nullptr, "Too many connections ({0}); a new client was refused.",
                                            slots_->Capacity());
                CloseConnection();
                return false;
            }
            holdsSlot_ = true;
            lastFrame_ = Clock::now().time_since_epoch().count();
            slots_->Hold(shared_from_this());
            // Closed meanwhile (the tear-down): give the slot back here, as the close did not.
            if (closed_ && holdsSlot_.exchange(false)) slots_->Release();
        }
        ByteArray reply = SocketProtocol::CreateHandshakeReply(request);
        // The writer is not running yet: the reply is the stream's first bytes.
        return WriteAll(reply.data(), reply.size());
    } catch (const RequestHeaderError& e) {
        CappedLog::Shared().Warning(nullptr, "Request repeats the header {0}.", e.Name);
        CloseConnection();
        return false;
    } catch (const SocketError& e) {
        CappedLog::Shared().Warning(nullptr, "Socket exception: {0}", e.what());
        CloseConnection();
        return false;
    }
}

bool SocketConnection::StartWriter() {
    try {
        writer_ = std::thread([self = shared_from_this()]() mutable {
            self->WriteOutgoing();
            self.reset();
        });
    } catch (const std::system_error& e) {
        // No thread for its frames (the system is out of them): this client cannot be served.
        CappedLog::Shared().Warning(nullptr, "Socket exception: {0}", e.what());
        CloseConnection();
        return false;
    }
    return true;
}

SocketDataFrame SocketConnection::ReadDataFrame() {
    // Between frames a client may be silent as long as it likes; inside one it may not.
    if (!reader_->WaitForByte()) throw StreamEndedError();
    reader_->SetDeadline(Clock::now() + limits_.Frame);
    SocketDataFrame frame = ReadFrame(*reader_, limits_.MaxPayload);
    reader_->SetDeadline(std::nullopt);
    lastFrame_ = Clock::now().time_since_epoch().count();
    return frame;
}

void SocketConnection::HandleConnection() {
    try {
        while (!closed_) {
            SocketDataFrame frame = ReadDataFrame();
            // Fragmented messages are not assembled: their leading frames are dropped here and
            // the last arrives as a continuation, which is reported below.
            if (!frame.Fin) continue;
            if (frame.Opcode == SocketOpCode::Close) break;
            switch (frame.Opcode) {
                case SocketOpCode::Text:
                    Post(SocketEventType::Message, SocketProtocol::DecodeText(frame));
                    break;
                case SocketOpCode::Ping:
                    SendDataFrame(SocketDataFrame(SocketOpCode::Pong, SocketProtocol::Payload(frame)));
                    break;
                default:
                    CappedLog::Shared().Warning(this, "Received unhandled Opcode: {0}", OpCodeName(frame.Opcode));
            }
            // Bounds one client to about a thousand frames a second.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            KeepToReadRate(static_cast<uint64_t>(std::max<int64_t>(frame.Length, 0)));
        }
    } catch (const StreamEndedError&) {
        // The client went away without a close frame, or the connection was closed here: the
        // same as a close frame. Or it stopped inside a frame.
        if (reader_->TimedOut() && !closed_)
            CappedLog::Shared().Warning(this, "Client did not complete a frame within {0} ms; closing the connection.",
                                        limits_.Frame.count());
    } catch (const FrameTooLargeError& e) {
        CappedLog::Shared().Warning(this,
                                    "Client announced a frame of {0} bytes, more than {1}; closing the connection.",
                                    e.Length, limits_.MaxPayload);
    } catch (const SocketError& e) {
        CappedLog::Shared().Warning(this, "Socket exception: {0}", e.what());
    }
    CloseConnection();
    CappedLog::Shared().Forget(this);
    Post(SocketEventType::Close);
}

void SocketConnection::KeepToReadRate(uint64_t payload) {
    if (limits_.ReadRate == 0) return;  // no limit
    // A bucket that holds one largest frame and fills at the read rate; it starts full.
    const auto now = Clock::now();
    const double capacity = static_cast<double>(limits_.MaxPayload);
    const double rate = static_cast<double>(limits_.ReadRate);
    readAllowance_ += rate * std::chrono::duration<double>(now - readCredited_).count();
    readAllowance_ = std::min(readAllowance_, capacity) - static_cast<double>(payload);
    readCredited_ = now;
    if (readAllowance_ >= 0) return;
    const auto until =
        now + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(-readAllowance_ / rate));
    std::unique_lock lock(closingMutex_);
    closing_.wait_until(lock, until, [&] { return closed_.load(); });
}

bool SocketConnection::WriteAll(const uint8_t* bytes, size_t size) {
    const auto deadline = Clock::now() + limits_.Write;
    while (size > 0) {
        // Never blocks and never raises SIGPIPE; waiting is done by poll, against the deadline.
        ssize_t n = ::send(client_, bytes, size, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            bytes += n, size -= static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (left > 0) {
                pollfd p{client_, POLLOUT, 0};
                ::poll(&p, 1, static_cast<int>(left));
                continue;
            }
            CappedLog::Shared().Warning(this, "Client did not take a frame within {0} ms; closing the connection.",
                                        limits_.Write.count());
            CloseConnection();
            return false;
        }
        if (closed_) return false;  // closed under this write; nothing to report
        ThrowSocketError();
    }
    return true;
}

void SocketConnection::WriteOutgoing() {
    // Frames written together, in one buffer of the writer's own.
    constexpr size_t kGatheredWrite = 64 * 1024;
    ByteArray gathered;
    try {
        bool wrote = false;
        while (true) {
            std::shared_ptr<const ByteArray> bytes;
            {
                std::unique_lock lock(outgoingMutex_);
                auto ready = [&] { return closed_ || !outgoing_.empty(); };
                // Lingering, nobody wakes the writer but a close or a flush: it looks again
                // when the linger is over.
                if (wrote && !ready()) outgoingReady_.wait_for(lock, limits_.Linger, ready);
                if (!ready()) {
                    writerAsleep_ = true;
                    outgoingReady_.wait(lock, ready);
                    writerAsleep_ = false;
                }
                if (closed_) return;
                bytes = std::move(outgoing_.front());
                outgoing_.pop_front();
                outgoingBytes_ -= bytes->size();
                // Small frames that wait behind it go out in the same write: a busy server
                // sends every client many events a millisecond, and each write costs a system
                // call and a segment, for the client's side as well as the game's.
                if (!outgoing_.empty() && bytes->size() + outgoing_.front()->size() <= kGatheredWrite) {
                    gathered.assign(bytes->begin(), bytes->end());
                    while (!outgoing_.empty() && gathered.size() + outgoing_.front()->size() <= kGatheredWrite) {
                        const ByteArray& next = *outgoing_.front();
                        gathered.insert(gathered.end(), next.begin(), next.end());
                        outgoingBytes_ -= next.size();
                        outgoing_.pop_front();
                    }
                    bytes.reset();
                }
                writing_ = true;
            }
            const bool written =
                bytes ? WriteAll(bytes->data(), bytes->size()) : WriteAll(gathered.data(), gathered.size());
            writing_ = false;
            if (!written) return;
            wrote = true;
        }
    } catch (const SocketError& e) {
        CappedLog::Shared().Warning(this, "Socket exception: {0}", e.what());
        CloseConnection();
    }
}

void SocketConnection::SendFrameBytes(std::shared_ptr<const ByteArray> bytes) {
    if (client_ < 0 || closed_) return;
    bool overflow = false, wake = false;
    {
        std::lock_guard lock(outgoingMutex_);
        if (closed_) return;
        if (outgoingBytes_ > 0 && outgoingBytes_ + bytes->size() > limits_.MaxOutgoing) {
            overflow = true;
        } else {
            outgoingBytes_ += bytes->size();
            outgoing_.push_back(std::move(bytes));
            wake = writerAsleep_;
        }
    }
    if (overflow) {
        CappedLog::Shared().Warning(this, "Client let more than {0} bytes pile up unread; closing the connection.",
                                    limits_.MaxOutgoing);
        CloseConnection();
        return;
    }
    if (wake) outgoingReady_.notify_one();
}

void SocketConnection::Flush() {
    {
        std::lock_guard lock(outgoingMutex_);
        if (outgoing_.empty() || writerAsleep_) return;  // nothing waits, or it woke the writer
    }
    outgoingReady_.notify_one();
}

void SocketConnection::SendDataFrame(const SocketDataFrame& frame) {
    if (client_ < 0 || closed_) return;
    SendFrameBytes(std::make_shared<const ByteArray>(SocketProtocol::AsByteArray(frame)));
}

void SocketConnection::SendMessage(std::string_view message) {
    if (client_ < 0 || closed_) return;
    std::string ascii = EncodeAscii(message);
    SendDataFrame(SocketDataFrame(SocketOpCode::Text, ByteArray(ascii.begin(), ascii.end())));
}

size_t SocketConnection::QueuedBytes() const {
    std::lock_guard lock(outgoingMutex_);
    return outgoingBytes_;
}

bool SocketConnection::Drained() const {
    std::lock_guard lock(outgoingMutex_);
    return outgoing_.empty() && !writing_;
}

void SocketConnection::CloseConnection() {
    if (closed_.exchange(true)) return;
    {
        // Under the lock, so that the writer cannot miss the wake-up between its check and
        // its wait; what was still queued will never go out.
        std::lock_guard lock(outgoingMutex_);
        outgoing_.clear();
        outgoingBytes_ = 0;
    }
    outgoingReady_.notify_all();
    {
        // Under its lock, so that a reader keeping to the read rate cannot miss it.
        std::lock_guard lock(closingMutex_);
    }
    closing_.notify_all();
    if (slots_ && holdsSlot_.exchange(false)) slots_->Release();
    // Shutting down wakes the reader thread; the descriptor is closed only when the connection
    // is destroyed, so it cannot be reused under a thread still using it.
    if (client_ >= 0) ::shutdown(client_, SHUT_RDWR);
}

}  // namespace game
