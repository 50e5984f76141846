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

// Waits up to idle for data on fd and receives what is there into buf.
// Returns the byte count, 0 when the peer closed or the receive failed,
// and -1 when nothing arrived within idle.
long receive(sock_t fd, char* buf, std::size_t size, std::chrono::milliseconds idle);

} // namespace port::backend
