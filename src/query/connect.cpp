/*
 * Turns a server designator into a host and a port, and opens a TCP connection to it.
 * split_server_port separates the host text from the port text, and port_number turns the port
 * text into a number. The open and try functions resolve the host and hand its addresses, together
 * with the 250 ms stagger, to connect_first. open_connection ends the program on any failure,
 * while the try functions return an invalid socket and a reason.
 */
#include "connect.h"

#include "base/errors.h"
#include "base/text.h"

namespace whois {

namespace {

// How long an attempt may stay unanswered before the next address is tried
// beside it, as RFC 8305 suggests.
constexpr std::chrono::milliseconds attempt_stagger{250};

} // namespace

// Examples: "[2001:db8::1]:4343" gives host 2001:db8::1 and port "4343". "whois.example.test:43"
// gives the host and "43". A colon with nothing after it leaves the port unset.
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

std::uint16_t port_number(const std::optional<std::string>& port_text) {
    // No port text means port 43. Text whose numeric reading is zero is looked up as a service
    // name, and an unknown name ends the program, even when called from the try path.
    if (!port_text) return 43;
    std::uint16_t port = atoi_low16(*port_text);
    if (port != 0) return port;
    std::optional<std::uint16_t> service = port::tcp_service_port(*port_text);
    if (!service) err_quit(*port_text + "/tcp: unknown service");
    return *service;
}

port::Socket open_connection(const std::string& host, const std::optional<std::string>& port_text,
                             std::chrono::milliseconds timeout) {
    // A server named whole (with -p, or in WHOIS_SERVER) may be an IPv6
    // literal in brackets.
    std::string name = host;
    // Brackets are stripped only when the name is longer than two bytes, so "[]" is resolved as
    // written.
    if (name.size() > 2 && name.front() == '[' && name.back() == ']') name = name.substr(1, name.size() - 2);
    std::vector<port::NetAddress> addrs = port::resolve_host(name);
    if (addrs.empty()) err_quit("Host " + host + " not found.");

    std::uint16_t port = port_number(port_text);
    port::Connected c = port::connect_first(addrs, port, timeout, attempt_stagger);
    // A failed connection ends the program through err_sys, naming the call that failed.
    if (!c.socket.valid()) err_sys(c.failed_call);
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
    // The reason names the failed call and the system's last error text, and the returned socket
    // is invalid.
    if (!c.socket.valid()) error = std::string(c.failed_call) + ": " + port::last_error_text();
    return std::move(c.socket);
}

port::Socket try_open_connection(const std::string& host, const std::optional<std::string>& port_text,
                                 std::chrono::milliseconds timeout, std::string& why) {
    std::uint16_t port = port_number(port_text);
    std::string error;
    port::Socket s = try_connect(host, port, timeout, error);
    // The reason begins with ": ", and why is left untouched on success.
    if (!s.valid()) why = ": " + error;
    return s;
}

} // namespace whois
