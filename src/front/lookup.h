// The lookup as a chain of steps: where to ask (the tables, IANA), how to
// ask (port 43, a thin registry, RDAP), and what the answer leads to (a
// referral, a registrar). The one place that decides the next road.
#pragma once

#include <optional>
#include <string>

#include "base/outcome.h"

namespace whois {

// What the command line asks of one lookup.
struct LookupRequest {
    std::string object;                // as sent: normalised unless a server was named
    std::string flags;                 // the pass-through options, as sent
    std::optional<std::string> server; // -h
    std::optional<std::string> port;   // -p: the first server's port
    bool empty_object = false;         // nothing was given to look up (before normalisation)
    bool rdap = false;                 // --rdap: RDAP first, port 43 when it knows no service
    bool json_output = false;          // --json
    std::string rdap_name;             // --rdap: the object in its ASCII form
    std::string options_rdap_ignores;  // named in a warning when RDAP answers
};

// Runs the lookup, road after road, referrals included, and returns how the
// last step ended: the run writes its failure.
Outcome look_up(LookupRequest& request);

} // namespace whois
