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
// The same, but a bootstrap file that cannot be had is no end of the run:
// nothing, and problem says why.
std::optional<std::string> rdap_service_quietly(std::string_view object, std::string& problem);

// Shows the record of a domain's registrar over RDAP: the registry's RDAP
// service (from the bootstrap) is asked for the domain, and the registrar's
// answer it links to ("related", else the registrar entity's own link) is
// shown as --rdap shows it, after the line `why`. One hop: a link back to
// the registry or to the answer itself is not followed. False, and problem
// says why, when there is no such record to show.
bool rdap_show_registrar(std::string_view domain, std::string_view why, std::string& problem);
// What an RDAP lookup came to: the run's exit status, or a hand-over to
// port 43 when no RDAP service is known for the object.
struct RdapOutcome {
    bool use_port43 = false;
    int status = 0; // when !use_port43: 0 answered, 1 no such object

    static RdapOutcome ended(int status) { return {false, status}; }
    static RdapOutcome port43() { return {true, 0}; }
};

// Looks the object up over RDAP and shows the answers: the registry's and,
// for a domain, the registrar's it links to. A server given with -h that is
// an http(s) URL is the base URL; otherwise the bootstrap files choose one.
// Hands over to port 43, asked as without RDAP, when no RDAP service is
// known for the object. Other failures end the run with status 2.
// unused_options (pass-through options and -p, as typed) are named in a
// warning on standard error once the lookup goes over RDAP.
RdapOutcome rdap_lookup(std::string_view object, const std::optional<std::string>& server, bool json_output,
                        std::string_view unused_options = {});

} // namespace whois
