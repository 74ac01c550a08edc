#pragma once
// A listening TCP socket on one address, for the server's listener thread.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <stdexcept>
#include <string>

namespace game {

// A failed socket operation; what() is the system's description of the error.
class SocketError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Throws SocketError with the description of errno.
[[noreturn]] void ThrowSocketError();

class TcpListener {
public:
    // Port 0 asks the system for a free port (tests).
    TcpListener(std::string address, uint16_t port) : address_(std::move(address)), port_(port) {}
    ~TcpListener();
    TcpListener(const TcpListener&) = delete;
    TcpListener& operator=(const TcpListener&) = delete;

    // Binds and listens. Throws SocketError (for example when the port is in use).
    void Start();
    // Waits for the next client and returns its socket, which the caller then owns. Throws
    // SocketError, also when Stop ends the wait.
    int AcceptClient();
    // True when a client is waiting to be accepted, waiting up to `timeout` for one.
    bool WaitForClient(std::chrono::milliseconds timeout) const;
    // Ends a pending AcceptClient from any thread; later accepts fail at once.
    void Stop();
    // The bound port, once started.
    uint16_t Port() const { return port_; }

private:
    std::string address_;
    uint16_t port_;
    std::atomic<int> socket_{-1};
    std::atomic<bool> stopped_{false};
};

}  // namespace game
