#include "connect.h"

#include "base/errors.h"
#include "base/text.h"
#include "port/sockets.h"
#include "base/transcript.h"

namespace whois {

namespace {

// How long an attempt may stay unanswered before the next address is tried
// beside it, as RFC 8305 suggests.
constexpr std::chrono::milliseconds attempt_stagger{250};

// The port a port text names: a number (its low 16 bits, as atoi reads
// it), else a TCP service name.
Result<std::uint16_t> port_number(const std::optional<std::string>& port_text) {
    if (!port_text) return std::uint16_t{43};
    std::uint16_t port = atoi_low16(*port_text);
    if (port != 0) return port;
    std::optional<std::uint16_t> service = port::tcp_service_port(*port_text);
    if (!service) return Failure{*port_text + "/tcp: unknown service."};
    return *service;
}

} // namespace

Result<port::Socket> open_connection(const std::string& host, const std::optional<std::string>& port_text,
                                     std::chrono::milliseconds timeout) {
    // A server named whole (with -p, or in WHOIS_SERVER) may be an IPv6
    // literal in brackets.
    std::string name = host;
    if (name.size() > 2 && name.front() == '[' && name.back() == ']') name = name.substr(1, name.size() - 2);
    std::vector<port::NetAddress> addrs = port::resolve_host(name);
    if (addrs.empty()) return Failure{"Host " + host + " not found.", 2, Gone::not_found};

    Result<std::uint16_t> port = port_number(port_text);
    if (!port) return port.failure();

    port::Connected c = port::connect_first(addrs, *port, timeout, attempt_stagger);
    if (!c.socket.valid()) {
        bool no_socket = std::string_view(c.failed_call) == "socket";
        return system_failure(c.failed_call, no_socket ? Gone::no : Gone::unreachable);
    }
    transcript_connected(host, *port);
    return std::move(c.socket);
}

bool another_road_may_replace(const Target& t) {
    return t.chosen_by != ChosenBy::user && t.chosen_by != ChosenBy::whois_server;
}

std::chrono::milliseconds connect_limit(const Target& t) {
    return another_road_may_replace(t) ? limits::road_connect_timeout : limits::connect_timeout;
}

} // namespace whois
