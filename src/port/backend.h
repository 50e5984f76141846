// What each backend (posix.cpp, win32.cpp) provides to the code that both
// share in common.cpp: the standard output buffer and the line reader.
#pragma once

#include <chrono>
#include <cstddef>

#include "port.h"

namespace port::backend {

// Writes all of the bytes to standard output or standard error.
void write_out(const char* p, std::size_t n);
void write_err(const char* p, std::size_t n);

// Receives what has already arrived on fd, without waiting. Returns the
// byte count, 0 when the peer closed or the receive failed, and -1 when
// nothing is there yet.
long receive_now(sock_t fd, char* buf, std::size_t size);

// Waits up to timeout for fd to become readable; false on time-out.
bool wait_readable(sock_t fd, std::chrono::milliseconds timeout);

} // namespace port::backend
