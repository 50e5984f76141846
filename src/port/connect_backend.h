// What each backend provides to the connection code shared in connect.cpp:
// non-blocking connects and a wait over several of them.
#pragma once

#include <chrono>
#include <cstdint>
#include <vector>

#include "sockets.h"

namespace port::backend {

enum class Attempt { connected, pending, failed };

// Starts connecting s to the address without waiting; on failed the error
// is saved for last_error_text().
Attempt start_connect(const Socket& s, const NetAddress& a, std::uint16_t port);

// Waits up to timeout for one of the pending connects to finish, either
// way. Returns its index, or -1 on time-out.
int wait_connects(const std::vector<sock_t>& fds, std::chrono::milliseconds timeout);

// Whether a finished connect succeeded; if not, its error is saved.
bool connect_succeeded(sock_t fd);

// Makes a connected socket blocking again, its sends bounded by the timeout.
void finish_connect(sock_t fd, std::chrono::milliseconds send_timeout);

// Saves "timed out" as the error for last_error_text().
void save_timed_out();

} // namespace port::backend
