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

// Where, on the way of a lookup, a server the program chose itself was gone.
enum class RoadStage {
    first,     // the server the tables or IANA named (a thin registry included)
    referral,  // a server an answer referred to
    registrar, // the registrar's server a thin registry named
};

struct GoneServer {
    std::string server;
    std::string why; // ": host not found", " answered only: TLD is not supported."
    RoadStage stage = RoadStage::first;
};

// How a lookup from a designator ended.
struct LookupEnd {
    int status = 0;
    std::optional<GoneServer> gone; // the server that was gone; nothing after it was shown
    bool registrar_unnamed = false; // a thin registry's answer named no registrar server
};

// Runs the lookup from this designator on, referrals included. With
// `roads` (the program chose the server, so another road may answer) a
// server that is gone ends the lookup, its answers so far shown, as `gone`;
// a short answer that only limits the rate ends it with status 2 after a
// line on standard error. Without, every failure ends the run.
LookupEnd handle_query_roads(std::string_view designator, const std::optional<std::string>& port,
                             std::string object, std::string_view flags, bool roads);

// Runs the lookup from this designator on, referrals included.
int handle_query(std::string_view designator, const std::optional<std::string>& port, std::string object,
                 std::string_view flags);

} // namespace whois
