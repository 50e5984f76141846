// POSIX backend of the port layer.
#include <algorithm>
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
#include "connect_backend.h"
#include "process.h"
#include "streams.h"
#include "sockets.h"
#include "sockaddr.h"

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

void keep_window_open() {} // a terminal outlives the program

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

bool backend::is_terminal(int fd) { return ::isatty(fd) == 1; }

bool backend::console_converts_charsets() { return false; } // a terminal takes UTF-8

int backend::write_out(const char* p, std::size_t n) { return write_all(1, p, n); }
int backend::write_err(const char* p, std::size_t n) { return write_all(2, p, n); }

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

Socket sock_create(bool ipv6) {
    int fd = ::socket(ipv6 ? AF_INET6 : AF_INET, SOCK_STREAM, 0);
    if (fd < 0) save_error();
#ifdef SO_NOSIGPIPE
    if (fd >= 0) {
        int on = 1;
        ::setsockopt(fd, SOL_SOCKET, SO_NOSIGPIPE, &on, sizeof on);
    }
#endif
    return Socket(fd);
}

backend::Attempt backend::start_connect(const Socket& s, const NetAddress& a, std::uint16_t port) {
    int fd = static_cast<int>(s.get());
    sockaddr_storage ss;
    socklen_t len = to_sockaddr(a, port, ss);
    // Connect without blocking so that the attempt can be given up.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&ss), len) == 0) return Attempt::connected;
    if (errno == EINPROGRESS) return Attempt::pending;
    save_error();
    return Attempt::failed;
}

int backend::wait_connects(const std::vector<sock_t>& fds, std::chrono::milliseconds timeout) {
    std::vector<pollfd> p(fds.size());
    for (std::size_t i = 0; i < fds.size(); ++i) p[i] = {static_cast<int>(fds[i]), POLLOUT, 0};
    auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        int ms = static_cast<int>(std::clamp<long long>(left.count(), 0, 2147483647));
        int r = ::poll(p.data(), p.size(), ms);
        if (r == 0) return -1;
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) return 0; // let the check of the first one report it
        for (std::size_t i = 0; i < p.size(); ++i)
            if (p[i].revents != 0) return static_cast<int>(i);
    }
}

bool backend::connect_succeeded(sock_t fd) {
    int err = 0;
    socklen_t len = sizeof err;
    if (::getsockopt(static_cast<int>(fd), SOL_SOCKET, SO_ERROR, &err, &len) < 0) err = errno;
    if (err == 0) return true;
    saved_errno = err;
    return false;
}

void backend::finish_connect(sock_t fd, std::chrono::milliseconds send_timeout) {
    // Reads wait with poll(); writes stay blocking, but a peer that stops
    // reading cannot hold a send longer than the connect timeout.
    int f = static_cast<int>(fd);
    ::fcntl(f, F_SETFL, ::fcntl(f, F_GETFL) & ~O_NONBLOCK);
    timeval tv{};
    tv.tv_sec = static_cast<time_t>(send_timeout.count() / 1000);
    tv.tv_usec = static_cast<suseconds_t>(send_timeout.count() % 1000 * 1000);
    ::setsockopt(f, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
}

void backend::save_timed_out() { saved_errno = ETIMEDOUT; }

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
    if (transcriber().sent != nullptr) transcriber().sent(std::string_view(buf, done));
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
