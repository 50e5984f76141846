// Socket addresses to and from NetAddress, the same for both backends.
// Include after the platform's socket headers (<netdb.h> or <ws2tcpip.h>).
#pragma once

#include <cstring>
#include <vector>

#include "sockets.h"

namespace port {

// The addresses of a getaddrinfo() answer: IPv4 first, then IPv6, each in
// the resolver's order.
inline std::vector<NetAddress> addresses_of(const addrinfo* res) {
    std::vector<NetAddress> v4, v6;
    for (const addrinfo* ai = res; ai != nullptr; ai = ai->ai_next) {
        NetAddress a;
        if (ai->ai_family == AF_INET) {
            const auto* sin = reinterpret_cast<const sockaddr_in*>(ai->ai_addr);
            std::memcpy(a.bytes.data(), &sin->sin_addr, 4);
            v4.push_back(a);
        } else if (ai->ai_family == AF_INET6) {
            const auto* sin6 = reinterpret_cast<const sockaddr_in6*>(ai->ai_addr);
            a.ipv6 = true;
            std::memcpy(a.bytes.data(), &sin6->sin6_addr, 16);
            a.scope_id = sin6->sin6_scope_id;
            v6.push_back(a);
        }
    }
    v4.insert(v4.end(), v6.begin(), v6.end());
    return v4;
}

// Fills ss with the address and port; returns its length.
inline socklen_t to_sockaddr(const NetAddress& a, std::uint16_t port, sockaddr_storage& ss) {
    ss = {};
    if (a.ipv6) {
        auto* sin6 = reinterpret_cast<sockaddr_in6*>(&ss);
        sin6->sin6_family = AF_INET6;
        sin6->sin6_port = htons(port);
        std::memcpy(&sin6->sin6_addr, a.bytes.data(), 16);
        sin6->sin6_scope_id = a.scope_id;
        return sizeof *sin6;
    }
    auto* sin = reinterpret_cast<sockaddr_in*>(&ss);
    sin->sin_family = AF_INET;
    sin->sin_port = htons(port);
    std::memcpy(&sin->sin_addr, a.bytes.data(), 4);
    return sizeof *sin;
}

} // namespace port
