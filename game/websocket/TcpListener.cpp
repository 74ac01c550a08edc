#include "game/websocket/TcpListener.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace game {

void ThrowSocketError() { throw SocketError(std::strerror(errno)); }

TcpListener::~TcpListener() {
    int fd = socket_.exchange(-1);
    if (fd >= 0) ::close(fd);
}

void TcpListener::Start() {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port_);
    if (inet_pton(AF_INET, address_.c_str(), &address.sin_addr) != 1) throw SocketError("Invalid address " + address_);
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) ThrowSocketError();
    int one = 1;
    // A restarted game may bind again while old connections linger in TIME_WAIT.
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, SOMAXCONN) != 0) {
        int error = errno;
        ::close(fd);
        errno = error;
        ThrowSocketError();
    }
    socklen_t size = sizeof address;
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
    port_ = ntohs(address.sin_port);
    socket_ = fd;
    if (stopped_) Stop();
}

int TcpListener::AcceptClient() {
    while (true) {
        if (stopped_) throw SocketError("The listener was stopped");
        int client = ::accept4(socket_.load(), nullptr, nullptr, SOCK_CLOEXEC);
        if (client >= 0) {
            // Events are small frames written one after another: without this, each waits for
            // the client's delayed acknowledgement of the one before (tens of milliseconds), and
            // a bot that answers every event would run at a few dozen messages a second.
            int one = 1;
            setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
            return client;
        }
        if (errno == EINTR || errno == ECONNABORTED) continue;
        if (stopped_) throw SocketError("The listener was stopped");
        ThrowSocketError();
    }
}

bool TcpListener::WaitForClient(std::chrono::milliseconds timeout) const {
    pollfd p{socket_.load(), POLLIN, 0};
    return ::poll(&p, 1, static_cast<int>(timeout.count())) > 0 && (p.revents & POLLIN);
}

void TcpListener::Stop() {
    stopped_ = true;
    // Shutting a listening socket down wakes a thread blocked in accept; the descriptor itself
    // is closed only by the destructor, so it cannot be reused under that thread.
    int fd = socket_.load();
    if (fd >= 0) ::shutdown(fd, SHUT_RDWR);
}

}  // namespace game
