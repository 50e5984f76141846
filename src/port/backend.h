// What each backend (posix.cpp, win32.cpp) provides to the code that both
// share in common.cpp: the standard streams and receiving.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>

#include "sockets.h"

namespace port::backend {

// Writes all of the bytes to standard output or standard error. Returns 0,
// or the system's error code for the failure that stopped it.
int write_out(const char* p, std::size_t n);
int write_err(const char* p, std::size_t n);

// Whether standard output (fd 1) or error (fd 2) is a terminal or console.
bool is_terminal(int fd);

// Whether a console shows bytes that are not UTF-8 in a charset of their
// own (Windows: as Windows-1252); a terminal that does not is given them
// converted.
bool console_converts_charsets();

// The wording of a write error.
std::string error_text(int error);

// Ends the process at once; standard output has been flushed.
[[noreturn]] void end_process(int status);

// Receives what has already arrived on fd, without waiting. Returns the
// byte count, 0 when the peer closed, -1 when nothing is there yet and -2
// when the receive failed (see last_error_text()).
inline constexpr long nothing_yet = -1;
inline constexpr long receive_failed = -2;
long receive_now(sock_t fd, char* buf, std::size_t size);

// Waits up to timeout for fd to become readable; false on time-out.
bool wait_readable(sock_t fd, std::chrono::milliseconds timeout);

} // namespace port::backend
