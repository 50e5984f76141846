// Query dispatch: from a server designator to the end of the lookup.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace whois {

// Servers that take RIPE-style option flags and the client tag.
extern const std::span<const std::string_view> ripe_servers;

bool is_ripe_server(std::string_view server);

// The query string for a server, in its dialect, without line end. May
// write the RIPE-flags warning to standard output.
std::string format_query(std::string_view server, std::string_view flags, std::string_view object);

// Runs the lookup from this designator on, referrals included.
int handle_query(std::string_view designator, const std::optional<std::string>& port, std::string object,
                 std::string_view flags);

} // namespace whois
