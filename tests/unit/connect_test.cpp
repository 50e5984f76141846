// Connecting to every address of a server: the order, a refusing or
// silent address before one that answers, the time limit, IPv6.
#ifndef _WIN32

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "port/sockets.h"
#include "port/sockaddr.h"
#include "port43/connect.h"

namespace {

using namespace std::chrono_literals;
using ClockType = std::chrono::steady_clock;

// Resolves a numeric address text and expects exactly one result; on an empty result it returns a
// default NetAddress so the calling test can go on past the failed expectation.
port::NetAddress literal(const char* text) {
    std::vector<port::NetAddress> a = port::resolve_host(text);
    EXPECT_EQ(a.size(), 1U) << text;
    return a.empty() ? port::NetAddress{} : a.front();
}

// A listening socket on the address and port (0: a free one).
struct Listener {
    port::Socket socket;
    std::uint16_t port = 0;
};

Listener listen_on(const port::NetAddress& a, std::uint16_t port, int backlog = 8) {
    Listener l{port::sock_create(a.ipv6)};
    int fd = static_cast<int>(l.socket.get());
    // SO_REUSEADDR is set before bind so a port with lingering connections from earlier tests can
    // be bound again.
    int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_storage ss;
    socklen_t len = port::to_sockaddr(a, port, ss);
    EXPECT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&ss), len), 0) << std::strerror(errno);
    EXPECT_EQ(::listen(fd, backlog), 0);
    // len goes in as the size of ss and comes back as the bound address's length; reading the
    // address back is what turns a requested port 0 into the port actually bound.
    EXPECT_EQ(::getsockname(fd, reinterpret_cast<sockaddr*>(&ss), &len), 0);
    l.port = ntohs(a.ipv6 ? reinterpret_cast<sockaddr_in6*>(&ss)->sin6_port
                          : reinterpret_cast<sockaddr_in*>(&ss)->sin_port);
    return l;
}

// A listener whose accept queue is full: new connections get no answer at
// all, as from an address that drops packets.
struct Silent {
    Listener listener;
    std::vector<port::Socket> queued;
};

Silent silent_on(const port::NetAddress& a, std::uint16_t port) {
    // Backlog 0 keeps the accept queue as small as the system allows, and nothing ever calls
    // accept, so the three connects below can fill it.
    Silent s{listen_on(a, port, 0), {}};
    sockaddr_storage ss;
    socklen_t len = port::to_sockaddr(a, s.listener.port, ss);
    // Each socket is non-blocking so connect returns at once instead of waiting for a handshake;
    // its result is left unchecked because only the queued attempt matters, and the socket is kept
    // in queued so it lives as long as the Silent.
    for (int i = 0; i < 3; ++i) {
        port::Socket c = port::sock_create(a.ipv6);
        ::fcntl(static_cast<int>(c.get()), F_SETFL, O_NONBLOCK);
        ::connect(static_cast<int>(c.get()), reinterpret_cast<sockaddr*>(&ss), len);
        s.queued.push_back(std::move(c));
    }
    std::this_thread::sleep_for(100ms); // let the queue fill
    return s;
}

// Which listener a connected socket reached.
std::string peer_of(const port::Socket& s) {
    sockaddr_storage ss{};
    socklen_t len = sizeof ss;
    ::getpeername(static_cast<int>(s.get()), reinterpret_cast<sockaddr*>(&ss), &len);
    char text[INET6_ADDRSTRLEN] = "";
    if (ss.ss_family == AF_INET6)
        ::inet_ntop(AF_INET6, &reinterpret_cast<sockaddr_in6*>(&ss)->sin6_addr, text, sizeof text);
    else
        ::inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(&ss)->sin_addr, text, sizeof text);
    return text;
}

// bytes hold the address in network order: the first element is the leftmost number, 192, and the
// last is 7 for IPv4 or the final byte 1 for IPv6.
TEST(ResolveHost, LiteralsOfBothFamilies) {
    port::NetAddress v4 = literal("192.0.2.7");
    EXPECT_FALSE(v4.ipv6);
    EXPECT_EQ(v4.bytes[0], 192);
    EXPECT_EQ(v4.bytes[3], 7);
    port::NetAddress v6 = literal("2001:db8::1");
    EXPECT_TRUE(v6.ipv6);
    EXPECT_EQ(v6.bytes[0], 0x20);
    EXPECT_EQ(v6.bytes[15], 1);
}

TEST(ResolveHost, IPv4FirstThenIPv6EachInResolverOrder) {
    const char* order[] = {"2001:db8::1", "192.0.2.1", "2001:db8::2", "192.0.2.2"};
    // storage is sized before the loop and never grows, so the ai_addr pointers into it stay valid
    // while addresses_of walks the chain.
    std::vector<sockaddr_storage> storage(4);
    std::vector<addrinfo> chain(4);
    for (std::size_t i = 0; i < 4; ++i) {
        port::NetAddress a = literal(order[i]);
        chain[i].ai_family = a.ipv6 ? AF_INET6 : AF_INET;
        chain[i].ai_addrlen = port::to_sockaddr(a, 43, storage[i]);
        chain[i].ai_addr = reinterpret_cast<sockaddr*>(&storage[i]);
        chain[i].ai_next = i + 1 < 4 ? &chain[i + 1] : nullptr;
    }
    std::vector<port::NetAddress> got = port::addresses_of(chain.data());
    ASSERT_EQ(got.size(), 4U);
    const int want[] = {1, 3, 0, 2};
    for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(got[i].bytes, literal(order[want[i]]).bytes) << i;
}

TEST(ConnectFirst, RefusingAddressThenListeningOne) {
    port::NetAddress listening = literal("127.0.0.2");
    Listener l = listen_on(listening, 0);
    port::Connected c = port::connect_first({literal("127.0.0.1"), listening}, l.port, 5s, 250ms);
    ASSERT_TRUE(c.socket.valid()) << port::last_error_text();
    EXPECT_EQ(peer_of(c.socket), "127.0.0.2");
}

TEST(ConnectFirst, SilentAddressDoesNotHoldUpTheNext) {
    port::NetAddress silent = literal("127.0.0.3");
    Silent s = silent_on(silent, 0);
    // The working listener takes the silent one's port, because connect_first gives every address
    // the same port.
    Listener l = listen_on(literal("127.0.0.2"), s.listener.port);
    ClockType::time_point start = ClockType::now();
    // With the first limit at 20s and the whole call required to end under 2s, only the shorter
    // 200ms value can move the attempt past the silent address.
    port::Connected c = port::connect_first({silent, literal("127.0.0.2")}, l.port, 20s, 200ms);
    ASSERT_TRUE(c.socket.valid()) << port::last_error_text();
    EXPECT_EQ(peer_of(c.socket), "127.0.0.2");
    EXPECT_LT(ClockType::now() - start, 2s);
}

TEST(ConnectFirst, Failures) {
    Silent s = silent_on(literal("127.0.0.3"), 0);
    ClockType::time_point start = ClockType::now();
    // A single silent address under a 300ms limit must fail with failed_call naming connect and
    // the ETIMEDOUT text, well before 2s.
    port::Connected timed_out = port::connect_first({literal("127.0.0.3")}, s.listener.port, 300ms, 100ms);
    EXPECT_FALSE(timed_out.socket.valid());
    EXPECT_STREQ(timed_out.failed_call, "connect");
    EXPECT_EQ(port::last_error_text(), std::strerror(ETIMEDOUT));
    EXPECT_LT(ClockType::now() - start, 2s);

    // Nothing listens on either: the last refusal is reported.
    Listener probe = listen_on(literal("127.0.0.4"), 0);
    // A free port is found by listening on it, then the listener is replaced with an empty Socket,
    // after which nothing is expected to listen there.
    std::uint16_t unused = probe.port;
    probe.socket = port::Socket();
    port::Connected refused =
        port::connect_first({literal("127.0.0.4"), literal("127.0.0.5")}, unused, 5s, 250ms);
    EXPECT_FALSE(refused.socket.valid());
    EXPECT_STREQ(refused.failed_call, "connect");
    EXPECT_EQ(port::last_error_text(), std::strerror(ECONNREFUSED));
}

TEST(OpenConnection, IPv6LiteralsBareAndInBrackets) {
    Listener l = listen_on(literal("::1"), 0);
    for (const char* host : {"::1", "[::1]"}) {
        whois::Result<port::Socket> s = whois::open_connection(host, std::to_string(l.port), 5s);
        ASSERT_TRUE(s.ok() && s->valid()) << host;
        EXPECT_EQ(peer_of(*s), "::1") << host;
    }
}

} // namespace

#endif
