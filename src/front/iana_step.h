// Where the built-in tables give up: IANA names the registry's server, or
// the registry answers only over RDAP.
#pragma once

#include <optional>
#include <string>

#include "selection/object.h"

namespace whois {

// For an object the tables have no server for, asks IANA (or its answer
// kept in the cache) which registry holds it. Returns the exit status when
// the lookup ended here (over RDAP), or nothing when port 43 goes on with
// the designator: then it names IANA's server, or still carries the message
// to show. rdap_tried: the RDAP bootstrap was already asked and named no
// service. Ends the run with status 2 when IANA cannot be asked.
std::optional<int> follow_iana(std::string& designator, const ObjectDescription& object, bool rdap_tried);

// The port-43 server IANA names for the object (asked, or kept in the
// cache), when the server the tables named is gone. Nothing when IANA names
// none or cannot be asked.
std::optional<std::string> iana_server_for(const ObjectDescription& object);

} // namespace whois
