// Connecting to a port-43 server.
#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "base/result.h"
#include "port/sockets.h"
#include "selection/target.h"
#include "base/bounds.h"

namespace whois {

// Resolves the host (a name, an IPv4 address or an IPv6 address, bare or in
// brackets), connects to the first of its addresses that accepts and
// returns the socket. The port text is a number or a TCP service name;
// none is 43. Gone when the host has no address or no address accepts.
Result<port::Socket> open_connection(const std::string& host, const std::optional<std::string>& port,
                                     std::chrono::milliseconds timeout = limits::connect_timeout);

// True for a server the program chose itself (a table's, IANA's, a
// referral's, a thin registry's), which another road may replace when it
// is gone; false for the user's (-h, WHOIS_SERVER).
bool another_road_may_replace(const Target& t);

// How long a connection to the target may take: a server that another
// road may replace is given up on sooner.
std::chrono::milliseconds connect_limit(const Target& t);

} // namespace whois
