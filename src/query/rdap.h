// Lookups over RDAP (HTTPS and JSON) instead of port 43.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace whois {

// The base URL (ending in '/') that the bootstrap files name for the object,
// or nothing when they name none or the object is none RDAP knows. Ends
// the run when a bootstrap file cannot be had.
std::optional<std::string> rdap_service(std::string_view object);

// Looks the object up over RDAP and shows the answers: the registry's and,
// for a domain, the registrar's it links to. A server given with -h that is
// an http(s) URL is the base URL; otherwise the bootstrap files choose one.
// Returns the exit status (0 answered, 1 no such object), or nothing when
// no RDAP service is known for the object, so that port 43 is asked as
// without RDAP. Other failures end the run with status 2.
std::optional<int> rdap_lookup(std::string_view object, const std::optional<std::string>& server,
                               bool json_output);

} // namespace whois
