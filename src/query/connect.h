// Connecting to a port-43 server.
#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "base/result.h"
#include "port/sockets.h"
#include "selection/target.h"
#include "bounds.h"

namespace whois {

// Resolves the host (a name, an IPv4 address or an IPv6 address, bare or in
// brackets), connects to the first of its addresses that accepts and
// returns the socket. The port text is a number or a TCP service name;
// none is 43. Gone when the host has no address or no address accepts.
Result<port::Socket> open_connection(const std::string& host, const std::optional<std::string>& port,
                                     std::chrono::milliseconds timeout = limits::connect_timeout);

} // namespace whois
