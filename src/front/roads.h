// Roads to an answer when a server the program chose itself is gone (its
// name does not resolve, it refuses or drops the connection, closes before
// a byte, or answers only that it no longer serves the query): the server
// IANA names, then the RDAP service the bootstrap names.
#pragma once

#include <optional>
#include <string>

#include "selection/object.h"

namespace whois {

// One lookup whose server the program chose (not -h, not WHOIS_SERVER).
struct RoadsLookup {
    std::string designator;          // what the tables or IANA chose
    bool iana_chose = false;         // IANA named it: asking IANA again is no other road
    bool rdap_tried = false;         // --rdap already found no RDAP service
    const ObjectDescription* object; // the object as described, for IANA
    std::optional<std::string> port; // -p
    std::string text;                // the object as sent
    std::string flags;
};

// Runs the lookup, taking the next road whenever a server is gone, and
// names each road left on standard error. The first road that answers
// decides the output and the status; when none does, the first server's
// failure ends the run with status 2. A thin registry's domain whose
// registrar has no whois server (or a gone one) gets the registrar's RDAP
// record after the registry's answer.
int lookup_by_roads(const RoadsLookup& l);

} // namespace whois
