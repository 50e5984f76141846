// Naming a server and connecting to it.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "port/port.h"
#include "settings.h"

namespace whois {

struct HostPort {
    std::string host;                // lower-cased, without IPv6 brackets
    std::optional<std::string> port; // absent when the designator has none
};

// Splits host[:port] or [IPv6][:port].
HostPort split_server_port(std::string_view designator);

// Resolves the host (a name, an IPv4 address or an IPv6 address, bare or in
// brackets), connects to the first of its addresses that accepts and
// returns the socket; ends the run on any failure.
port::Socket open_connection(const std::string& host, const std::optional<std::string>& port,
                             std::chrono::milliseconds timeout = limits::connect_timeout);

// Connects to the host on the port like open_connection, but leaves the run to the
// caller: not valid(), and error says why ("host not found", "connect:
// ..."), when no address accepts.
port::Socket try_connect(const std::string& host, std::uint16_t port, std::chrono::milliseconds timeout,
                         std::string& error);

// The port a port text names: 43 for none, a number (modulo 65,536) or a
// TCP service name; ends the run when it names none.
std::uint16_t port_number(const std::optional<std::string>& port_text);

// Connects like open_connection to a server that another road may
// replace: a server that is gone leaves the run to the caller, with the
// socket not valid() and why saying it (": host not found", ": connect:
// Connection refused").
port::Socket try_open_connection(const std::string& host, const std::optional<std::string>& port_text,
                                 std::chrono::milliseconds timeout, std::string& why);

} // namespace whois
