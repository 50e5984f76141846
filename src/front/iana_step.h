// Where the built-in tables give up: IANA names the registry's server, or
// the registry answers only over RDAP.
#pragma once

#include <optional>
#include <string>

#include "base/result.h"
#include "selection/object.h"
#include "selection/target.h"

namespace whois {

// For a target of the tables that gives up on the object (no server for
// its kind, an unknown network), asks IANA (or its answer kept in the
// cache) which registry holds it: IANA's server for it, an RDAP target when
// the registry answers only over RDAP, "no whois server" for a TLD without
// one, or the tables' target as it was. Any other target comes back
// unchanged. rdap_tried: the RDAP bootstrap was already asked and named no
// service. Fails when IANA cannot be asked and nothing is kept.
Result<Target> follow_iana(Target tables, const ObjectDescription& object, bool rdap_tried);

// The port-43 server IANA names for the object (asked, or kept in the
// cache), for when the server the tables named is gone. Nothing when IANA
// names none or cannot be asked.
std::optional<Target> iana_other_server(const ObjectDescription& object,
                                        const std::optional<std::string>& port);

} // namespace whois
