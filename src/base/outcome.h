// What one step of a lookup comes to, on any road (a table, IANA, a port-43
// server, a thin registry, RDAP): answered, or a Failure that says whether
// the server was gone (another road may answer) or failed.
#pragma once

#include <optional>
#include <string>

#include "result.h"

namespace whois {

// A step that answered.
struct Answer {
    int status = 0;                  // the run's exit status when nothing follows
    std::optional<std::string> next; // port 43: the referral, or the registrar a thin registry names
    bool registrar_unnamed = false;  // a thin registry's record named no registrar server
};

// Answered, gone (failure().gone names why) or failed.
using Outcome = Result<Answer>;

} // namespace whois
