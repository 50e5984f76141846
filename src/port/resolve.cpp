// Name and service look-ups: the same calls on both systems, once.
#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#endif

#include "sockets.h"
#include "sockaddr.h"

namespace port {

// AF_UNSPEC asks for both families, and SOCK_STREAM keeps each address from coming back once per
// socket type. A failed look-up gives an empty list, the same as a host that has no addresses.
std::vector<NetAddress> resolve_host(const std::string& host) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* res = nullptr;
    if (::getaddrinfo(host.c_str(), nullptr, &hints, &res) != 0) return {};
    std::vector<NetAddress> addrs = addresses_of(res);
    ::freeaddrinfo(res);
    return addrs;
}

std::optional<std::uint16_t> tcp_service_port(const std::string& name) {
    const servent* s = ::getservbyname(name.c_str(), "tcp");
    if (s == nullptr) return std::nullopt;
    // s_port holds the port in network byte order inside an int. Narrowing it to 16 bits and then
    // ntohs gives host order.
    return ntohs(static_cast<std::uint16_t>(s->s_port));
}

} // namespace port
