// Win32 backend of the port layer: Windows Sockets and the console.
// winsock2.h must come before windows.h.
#include <winsock2.h>
#include <ws2tcpip.h>

#include <windows.h>

#include <cstdlib>
#include <cstring>

#include "backend.h"
#include "connect_backend.h"
#include "process.h"
#include "streams.h"
#include "sockets.h"
#include "sockaddr.h"
#include "win32_text.h"

namespace port {

namespace {

// Winsock does not set errno; its own error code is kept for last_error_text.
int saved_error = 0;

void save_error() { saved_error = WSAGetLastError(); }

SOCKET as_socket(sock_t fd) { return static_cast<SOCKET>(fd); }

// One standard stream, taken once at start: a console gets UTF-16 text,
// anything else the bytes themselves. A stream the process was started
// without is never written to: every write to it fails.
struct Stream {
    explicit Stream(DWORD std_handle) : handle(GetStdHandle(std_handle)) {
        missing = handle == INVALID_HANDLE_VALUE || handle == nullptr;
        DWORD mode = 0;
        console = !missing && GetConsoleMode(handle, &mode);
    }
    HANDLE handle;
    bool missing;
    bool console;
    std::string carry; // start of a UTF-8 sequence that the next write completes
};

Stream& std_stream(int fd) {
    static Stream out(STD_OUTPUT_HANDLE);
    static Stream err(STD_ERROR_HANDLE);
    return fd == 1 ? out : err;
}

int last_error() { return static_cast<int>(GetLastError()); }

int write_bytes(HANDLE h, const char* p, std::size_t n) {
    while (n > 0) {
        DWORD chunk = n > 0x10000000 ? 0x10000000 : static_cast<DWORD>(n);
        DWORD done = 0;
        if (!WriteFile(h, p, chunk, &done, nullptr)) return last_error();
        if (done == 0) return ERROR_WRITE_FAULT;
        p += done;
        n -= done;
    }
    return 0;
}

int write_console(HANDLE h, std::wstring_view text) {
    while (!text.empty()) {
        DWORD done = 0;
        if (!WriteConsoleW(h, text.data(), static_cast<DWORD>(text.size()), &done, nullptr))
            return last_error();
        if (done == 0) return ERROR_WRITE_FAULT;
        text.remove_prefix(done);
    }
    return 0;
}

int write_stream(int fd, const char* p, std::size_t n) {
    Stream& s = std_stream(fd);
    if (s.missing) return ERROR_INVALID_HANDLE;
    if (!s.console) return write_bytes(s.handle, p, n);
    return write_console(s.handle, win32::console_text(s.carry, std::string_view(p, n)));
}

// A sequence still cut off when the output ends is shown byte by byte.
int end_stream(int fd) {
    Stream& s = std_stream(fd);
    int e = 0;
    if (s.console && !s.carry.empty()) e = write_console(s.handle, win32::console_text(s.carry, {}, true));
    s.carry.clear();
    return e;
}

// Waits until the socket is readable (or writable, for a connect); false on
// time-out. A failed connect shows up in the exception set.
bool wait_for(SOCKET fd, bool for_write, std::chrono::milliseconds timeout) {
    fd_set ready, failed;
    FD_ZERO(&ready);
    FD_ZERO(&failed);
    FD_SET(fd, &ready);
    FD_SET(fd, &failed); // a refused connect is reported here
    long long ms = timeout.count();
    timeval tv{static_cast<long>(ms / 1000), static_cast<long>(ms % 1000 * 1000)};
    int r =
        for_write ? ::select(0, nullptr, &ready, &failed, &tv) : ::select(0, &ready, nullptr, nullptr, &tv);
    return r != 0; // on failure, let the following call report it
}

} // namespace

std::vector<std::string> command_line(int argc, char** argv) {
    // argv is in the ANSI code page, which cannot hold every name; the wide
    // command line can.
    std::vector<std::string> words = win32::words_from_command_line(GetCommandLineW());
    if (words.empty()) return {argv, argv + argc};
    if (win32::asks_for_help(words)) return {words.front(), "--help"};
    return words;
}

std::optional<std::string> get_env(const char* name) {
    std::wstring wname = win32::wide_from_utf8(name);
    SetLastError(0);
    DWORD n = GetEnvironmentVariableW(wname.c_str(), nullptr, 0);
    if (n == 0) {
        if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
        return std::string();
    }
    std::wstring value(n, L'\0');
    n = GetEnvironmentVariableW(wname.c_str(), value.data(), n);
    value.resize(n);
    return win32::utf8_from_wide(value);
}

void guard_std_streams() {
    std_stream(1);
    std_stream(2);
}

bool backend::is_terminal(int fd) { return std_stream(fd).console; }

bool backend::console_converts_charsets() { return true; } // win32::console_text does

int backend::write_out(const char* p, std::size_t n) { return write_stream(1, p, n); }
int backend::write_err(const char* p, std::size_t n) { return write_stream(2, p, n); }

std::string backend::error_text(int error) { return win32::error_text(static_cast<unsigned long>(error)); }

void backend::end_process(int status) {
    if (end_stream(1) != 0 && status == 0) status = 2;
    end_stream(2);
    std::_Exit(status);
}

void sock_startup() {
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data); // a failure shows up in the socket calls
}

void sock_cleanup() { WSACleanup(); }

Socket& Socket::operator=(Socket&& other) noexcept {
    if (this != &other) {
        if (valid()) ::closesocket(as_socket(fd_));
        fd_ = other.release();
    }
    return *this;
}

Socket::~Socket() {
    if (valid()) ::closesocket(as_socket(fd_));
}

std::string last_error_text() { return win32::error_text(static_cast<unsigned long>(saved_error)); }

Socket sock_create(bool ipv6) {
    SOCKET fd = ::socket(ipv6 ? AF_INET6 : AF_INET, SOCK_STREAM, 0);
    if (fd == INVALID_SOCKET) {
        save_error();
        return Socket();
    }
    return Socket(static_cast<sock_t>(fd));
}

backend::Attempt backend::start_connect(const Socket& s, const NetAddress& a, std::uint16_t port) {
    SOCKET fd = as_socket(s.get());
    sockaddr_storage ss;
    socklen_t len = to_sockaddr(a, port, ss);
    // Connect without blocking so that the attempt can be given up.
    u_long nonblocking = 1;
    ::ioctlsocket(fd, FIONBIO, &nonblocking);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&ss), len) == 0) return Attempt::connected;
    if (WSAGetLastError() == WSAEWOULDBLOCK) return Attempt::pending;
    save_error();
    return Attempt::failed;
}

int backend::wait_connects(const std::vector<sock_t>& fds, std::chrono::milliseconds timeout) {
    // A connect that succeeds makes its socket writable; one that fails
    // shows up in the exception set.
    fd_set ready, failed;
    FD_ZERO(&ready);
    FD_ZERO(&failed);
    for (sock_t fd : fds) {
        FD_SET(as_socket(fd), &ready);
        FD_SET(as_socket(fd), &failed);
    }
    long long ms = timeout.count();
    timeval tv{static_cast<long>(ms / 1000), static_cast<long>(ms % 1000 * 1000)};
    int r = ::select(0, nullptr, &ready, &failed, &tv);
    if (r == 0) return -1;
    if (r == SOCKET_ERROR) return 0; // let the check of the first one report it
    for (std::size_t i = 0; i < fds.size(); ++i)
        if (FD_ISSET(as_socket(fds[i]), &ready) || FD_ISSET(as_socket(fds[i]), &failed))
            return static_cast<int>(i);
    return -1;
}

bool backend::connect_succeeded(sock_t fd) {
    int err = 0;
    int len = sizeof err;
    if (::getsockopt(as_socket(fd), SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&err), &len) ==
        SOCKET_ERROR)
        err = WSAGetLastError();
    if (err == 0) return true;
    saved_error = err;
    return false;
}

void backend::finish_connect(sock_t fd, std::chrono::milliseconds send_timeout) {
    // Reads wait with select(); writes stay blocking, but a peer that stops
    // reading cannot hold a send longer than the connect timeout.
    u_long nonblocking = 0;
    ::ioctlsocket(as_socket(fd), FIONBIO, &nonblocking);
    DWORD send_ms = static_cast<DWORD>(send_timeout.count());
    ::setsockopt(as_socket(fd), SOL_SOCKET, SO_SNDTIMEO, reinterpret_cast<const char*>(&send_ms),
                 sizeof send_ms);
}

void backend::save_timed_out() { saved_error = WSAETIMEDOUT; }

long sock_write(const Socket& s, const char* buf, std::size_t len) {
    std::size_t done = 0;
    while (done < len) {
        std::size_t left = len - done;
        int chunk = left > 0x40000000 ? 0x40000000 : static_cast<int>(left);
        int w = ::send(as_socket(s.get()), buf + done, chunk, 0);
        if (w == SOCKET_ERROR) {
            save_error();
            return -1;
        }
        done += static_cast<std::size_t>(w);
    }
    if (transcriber().sent != nullptr) transcriber().sent(std::string_view(buf, done));
    return static_cast<long>(done);
}

long backend::receive_now(sock_t fd, char* buf, std::size_t size) {
    // Winsock has no receive flag for "do not wait": ask select first.
    if (!wait_for(as_socket(fd), false, std::chrono::milliseconds(0))) return nothing_yet;
    int chunk = size > 0x40000000 ? 0x40000000 : static_cast<int>(size);
    int n = ::recv(as_socket(fd), buf, chunk, 0);
    if (n == SOCKET_ERROR) {
        save_error();
        return receive_failed;
    }
    return n;
}

bool backend::wait_readable(sock_t fd, std::chrono::milliseconds timeout) {
    return wait_for(as_socket(fd), false, timeout);
}

} // namespace port
