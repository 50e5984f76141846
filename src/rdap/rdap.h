// Lookups over RDAP (HTTPS and JSON) instead of port 43.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/outcome.h"
#include "base/result.h"

namespace whois {

// Looks the object up over RDAP and shows the answers: the registry's and,
// for a domain, the registrar's it links to. base is the base URL (ending
// in '/') chosen by the caller: the server given, or the bootstrap's one.
// A first answer of 404 fails with status 1 ("No match for ..."), other
// failures with status 2.
// unused_options (pass-through options and -p, as typed) are named in a
// warning on standard error once the lookup goes over RDAP.
Outcome rdap_lookup(std::string_view object, const std::string& base, bool json_output,
                    std::string_view unused_options = {});

// Shows the record of a domain's registrar over RDAP: the registry's RDAP
// service (base, from the bootstrap) is asked for the domain, and the
// registrar's answer it links to ("related", else the registrar entity's
// own link) is shown as --rdap shows it, after the line `why`. One hop: a
// link back to the registry or to the answer itself is not followed. Gone
// (no service) when there is no such record to show: the bootstrap names no
// service (base is nothing), the registry's answer links to no
// registrar, or an answer cannot be had (--verbose says why).
Outcome rdap_registrar_lookup(std::string_view domain, std::string_view why,
                              const Result<std::optional<std::string>>& base);

} // namespace whois
