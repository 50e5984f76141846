// Asking a port-43 server in its dialect.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/outcome.h"
#include "selection/target.h"

namespace whois {

// Servers that take RIPE-style option flags and the client tag.
extern const std::span<const std::string_view> ripe_servers;

bool is_ripe_server(std::string_view server);

// The query string for a server, in its dialect, without line end. May
// write the RIPE-flags warning to standard output.
std::string format_query(std::string_view server, std::string_view flags, std::string_view object);

// Asks the target's server over port 43 and relays its answer: answered
// with the referral the answer carried, if any.
Outcome ask_server(const Target& t, std::string_view object, std::string_view flags);

} // namespace whois
