// Sockets for tests on POSIX systems: a connected pair, and a loopback
// listener that the test never accepts on.
#pragma once

#ifndef _WIN32

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include "port/sockets.h"

namespace test_sockets {

struct Pair {
    port::Socket ours, theirs;
};

inline Pair socket_pair() {
    int fds[2];
    EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    return {port::Socket(fds[0]), port::Socket(fds[1])};
}

struct Listener {
    port::Socket socket;
    std::uint32_t addr = 0; // network byte order
    std::uint16_t port = 0; // host byte order
};

// Listens on 127.0.0.1 with a free port; receive_buffer > 0 shrinks the
// buffer that accepted connections inherit.
inline Listener loopback_listener(int backlog, int receive_buffer = 0) {
    Listener l{port::sock_create()};
    int fd = static_cast<int>(l.socket.get());
    EXPECT_TRUE(l.socket.valid());
    if (receive_buffer > 0) ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receive_buffer, sizeof receive_buffer);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa), 0);
    EXPECT_EQ(::listen(fd, backlog), 0);
    socklen_t len = sizeof sa;
    EXPECT_EQ(::getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &len), 0);
    l.addr = sa.sin_addr.s_addr;
    l.port = ntohs(sa.sin_port);
    return l;
}

} // namespace test_sockets

#endif
