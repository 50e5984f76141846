#include "connect.h"

#include "base/errors.h"
#include "base/text.h"
#include "transcript.h"

namespace whois {

namespace {

// How long an attempt may stay unanswered before the next address is tried
// beside it, as RFC 8305 suggests.
constexpr std::chrono::milliseconds attempt_stagger{250};

} // namespace

HostPort split_server_port(std::string_view d) {
    HostPort r;
    std::string_view host = d;
    std::size_t close = d.find(']');
    if (!d.empty() && d.front() == '[' && close != std::string_view::npos) {
        host = d.substr(1, close - 1);
        std::size_t colon = d.find(':', close);
        if (colon != std::string_view::npos && colon + 1 < d.size())
            r.port = std::string(d.substr(colon + 1));
    } else {
        std::size_t first = d.find(':');
        if (first != std::string_view::npos && d.find(':', first + 1) == std::string_view::npos) {
            host = d.substr(0, first);
            if (first + 1 < d.size()) r.port = std::string(d.substr(first + 1));
        }
        // two or more colons: a bare IPv6 literal, taken whole
    }
    r.host.assign(host);
    for (char& c : r.host) c = ascii_lower(c);
    return r;
}

port::Socket open_connection(const std::string& host, const std::optional<std::string>& port_text,
                             std::chrono::milliseconds timeout) {
    // A server named whole (with -p, or in WHOIS_SERVER) may be an IPv6
    // literal in brackets.
    std::string name = host;
    if (name.size() > 2 && name.front() == '[' && name.back() == ']') name = name.substr(1, name.size() - 2);
    std::vector<port::NetAddress> addrs = port::resolve_host(name);
    if (addrs.empty()) err_quit("Host " + host + " not found.");

    std::uint16_t port = 43;
    if (port_text) {
        port = atoi_low16(*port_text);
        if (port == 0) {
            std::optional<std::uint16_t> service = port::tcp_service_port(*port_text);
            if (!service) err_quit(*port_text + "/tcp: unknown service");
            port = *service;
        }
    }

    port::Connected c = port::connect_first(addrs, port, timeout, attempt_stagger);
    if (!c.socket.valid()) err_sys(c.failed_call);
    transcript_connected(host, port);
    return std::move(c.socket);
}

port::Socket try_connect(const std::string& host, std::uint16_t port, std::chrono::milliseconds timeout,
                         std::string& error) {
    std::vector<port::NetAddress> addrs = port::resolve_host(host);
    if (addrs.empty()) {
        error = "host not found";
        return {};
    }
    port::Connected c = port::connect_first(addrs, port, timeout, attempt_stagger);
    if (!c.socket.valid()) error = std::string(c.failed_call) + ": " + port::last_error_text();
    if (c.socket.valid()) transcript_connected(host, port);
    return std::move(c.socket);
}

} // namespace whois
