// Roads to an answer when a server the program chose itself is gone: its
// name does not resolve, no address connects in time, it closes or resets
// before a byte, or its whole answer says it does not serve the query.
// After a table's server comes the one IANA names, then the RDAP service
// the bootstrap names; after a registrar's or a referred server, for a
// domain, the registrar's record over RDAP.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "selection/target.h"

namespace whois {

// True when the failure leaves the road to another: the program chose the
// server, and it is gone.
bool road_closed(const Target& t, const Failure& f);

// The roads one lookup has taken, and the first that closed.
class Roads {
public:
    // The road after `gone` closed with `why`, for the object as sent. Says
    // on standard error which server was left, why, and what comes next.
    // Nothing when no road is left: last_word() then ends the lookup.
    std::optional<Target> next(const Target& gone, const Failure& why, const std::string& object);

    // The first closed road's failure, status 2; no message and status 0
    // when only the registrar's RDAP record was missing after its registry's
    // answer.
    Failure last_word() const;

private:
    std::optional<Target> registrar_or_rdap(const Target& gone, const std::string& object);

    std::optional<Failure> first_;   // the first closed road's failure, as the run's last word
    std::vector<std::string> tried_; // the servers left so far
    bool iana_asked_ = false;
    bool rdap_asked_ = false;
};

// The road after a thin registry's answer that names no registrar server:
// the registrar's record over RDAP, for a domain. Nothing for other objects.
std::optional<Target> unnamed_registrar_road(const std::string& object);

} // namespace whois
