// POSIX backend of the port layer.
#include <arpa/inet.h>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include "backend.h"
#include "port.h"

// A peer that goes away must give an error, not a SIGPIPE: Linux has a send
// flag for it, macOS a socket option.
#ifndef MSG_NOSIGNAL
#define MSG_NOSIGNAL 0
#endif

namespace port {

namespace {

int saved_errno = 0;

void save_error() { saved_errno = errno; }

int write_all(int fd, const char* p, std::size_t n) {
    while (n > 0) {
        ssize_t w = ::write(fd, p, n);
        if (w < 0) {
            if (errno == EINTR) continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK) {
                // A non-blocking output (a pipe set so by the shell's
                // neighbour): wait until it takes more.
                pollfd out{fd, POLLOUT, 0};
                while (::poll(&out, 1, -1) < 0 && errno == EINTR) {
                }
                continue;
            }
            return errno;
        }
        p += w;
        n -= static_cast<std::size_t>(w);
    }
    return 0;
}

// Waits until fd is ready for the given events; false on time-out.
bool wait_for(int fd, short events, std::chrono::milliseconds timeout) {
    pollfd p{fd, events, 0};
    for (;;) {
        int ms = timeout.count() > 2147483647 ? 2147483647 : static_cast<int>(timeout.count());
        int r = ::poll(&p, 1, ms);
        if (r > 0) return true;
        if (r == 0) return false;
        if (errno != EINTR) return true; // let the following call report it
    }
}

} // namespace

std::vector<std::string> command_line(int argc, char** argv) { return {argv, argv + argc}; }

std::optional<std::string> get_env(const char* name) {
    const char* v = std::getenv(name);
    if (v == nullptr) return std::nullopt;
    return std::string(v);
}

void guard_std_streams() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        // The lowest free descriptor is this one, as the lower ones are open.
        int null_fd = ::open("/dev/null", O_RDONLY);
        if (null_fd != fd) std::_Exit(2); // a socket could still take its place
    }
}

int backend::write_out(const char* p, std::size_t n) { return write_all(1, p, n); }
int backend::write_err(const char* p, std::size_t n) { return write_all(2, p, n); }

bool backend::broken_pipe(int error) { return error == EPIPE; }
std::string backend::error_text(int error) { return std::strerror(error); }

void backend::end_process(int status) { std::_Exit(status); }

void sock_startup() {}
void sock_cleanup() {}

Socket& Socket::operator=(Socket&& other) noexcept {
    if (this != &other) {
        if (valid()) ::close(static_cast<int>(fd_));
        fd_ = other.release();
    }
    return *this;
}

Socket::~Socket() {
    if (valid()) ::close(static_cast<int>(fd_));
}

std::string last_error_text() { return std::strerror(saved_errno); }

std::optional<std::uint32_t> resolve_ipv4(const std::string& host) {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* res = nullptr;
    if (::getaddrinfo(host.c_str(), nullptr, &hints, &res) != 0 || res == nullptr) return std::nullopt;
    std::uint32_t addr = reinterpret_cast<sockaddr_in*>(res->ai_addr)->sin_addr.s_addr;
    ::freeaddrinfo(res);
    return addr;
}

std::optional<std::uint16_t> tcp_service_port(const std::string& name) {
    const servent* s = ::getservbyname(name.c_str(), "tcp");
    if (s == nullptr) return std::nullopt;
    return ntohs(static_cast<std::uint16_t>(s->s_port));
}

Socket sock_create() {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) save_error();
#ifdef SO_NOSIGPIPE
    if (fd >= 0) {
        int on = 1;
        ::setsockopt(fd, SOL_SOCKET, SO_NOSIGPIPE, &on, sizeof on);
    }
#endif
    return Socket(fd);
}

bool sock_connect(const Socket& s, std::uint32_t addr, std::uint16_t port,
                  std::chrono::milliseconds timeout) {
    int fd = static_cast<int>(s.get());
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(port);
    sa.sin_addr.s_addr = addr;

    // Connect without blocking so that the attempt can be given up.
    int flags = ::fcntl(fd, F_GETFL);
    ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
    int r = ::connect(fd, reinterpret_cast<const sockaddr*>(&sa), sizeof sa);
    if (r < 0 && errno == EINPROGRESS) {
        if (!wait_for(fd, POLLOUT, timeout)) {
            errno = ETIMEDOUT;
            save_error();
            return false;
        }
        int err = 0;
        socklen_t len = sizeof err;
        ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len);
        if (err != 0) {
            errno = err;
            r = -1;
        } else {
            r = 0;
        }
    }
    if (r < 0) {
        save_error();
        return false;
    }
    // Reads wait with poll(); writes stay blocking, but a peer that stops
    // reading cannot hold a send longer than the connect timeout.
    ::fcntl(fd, F_SETFL, flags);
    timeval tv{};
    tv.tv_sec = static_cast<time_t>(timeout.count() / 1000);
    tv.tv_usec = static_cast<suseconds_t>(timeout.count() % 1000 * 1000);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
    return true;
}

long sock_write(const Socket& s, const char* buf, std::size_t len) {
    std::size_t done = 0;
    while (done < len) {
        ssize_t w = ::send(static_cast<int>(s.get()), buf + done, len - done, MSG_NOSIGNAL);
        if (w < 0) {
            if (errno == EINTR) continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK) errno = ETIMEDOUT; // the send time-out
            save_error();
            return -1;
        }
        done += static_cast<std::size_t>(w);
    }
    return static_cast<long>(done);
}

long backend::receive_now(sock_t fd, char* buf, std::size_t size) {
    for (;;) {
        ssize_t n = ::recv(static_cast<int>(fd), buf, size, MSG_DONTWAIT);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return nothing_yet;
        if (n < 0) {
            save_error();
            return receive_failed;
        }
        return static_cast<long>(n);
    }
}

bool backend::wait_readable(sock_t fd, std::chrono::milliseconds timeout) {
    return wait_for(static_cast<int>(fd), POLLIN, timeout);
}

} // namespace port
