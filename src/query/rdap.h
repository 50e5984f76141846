// Lookups over RDAP (HTTPS and JSON) instead of port 43.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "port/http.h"

namespace whois {

// What an RDAP lookup came to: the run's exit status, or a hand-over to
// port 43 when no RDAP service is known for the object.
struct rdap_outcome {
    bool use_port43 = false;
    int status = 0; // when !use_port43: 0 answered, 1 no such object

    static rdap_outcome ended(int status) { return {false, status}; }
    static rdap_outcome port43() { return {true, 0}; }
};

// Looks the object up over RDAP and shows the answers: the registry's and,
// for a domain, the registrar's it links to. A server given with -h that is
// an http(s) URL is the base URL; otherwise the bootstrap files choose one.
// Hands over to port 43, asked as without RDAP, when no RDAP service is
// known for the object. Other failures end the run with status 2.
// unused_options (pass-through options and -p, as typed) are named in a
// warning on standard error once the lookup goes over RDAP.
rdap_outcome rdap_lookup(std::string_view object, const std::optional<std::string>& server, bool json_output,
                         std::string_view unused_options = {});

// Seconds since the epoch of an HTTP date ("Sun, 06 Nov 1994 08:49:37 GMT").
std::optional<std::int64_t> parse_http_date(std::string_view text);

// How long an answer may be kept, in seconds, by its cache headers, at
// most a day; 0 when it may not be kept.
std::int64_t cache_lifetime(const port::HttpResponse& r, std::int64_t now);

} // namespace whois
