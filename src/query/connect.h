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

} // namespace whois
