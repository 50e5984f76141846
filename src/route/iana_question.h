// Which objects IANA is asked about, and with what text: those the tables
// give up on although IANA knows where they are registered.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"
#include "selection/object.h"
#include "selection/target.h"

namespace whois {

struct IanaQuestion {
    std::string query; // sent to IANA: a top-level label, or the object as typed
    std::string tld;   // a domain's top-level label in ASCII and lower case; empty for numbers
};

// The question for IANA when the tables give up on the object: "no server
// known for this kind of object" for a domain name (its last label letters,
// or an A-label, in any script), "unknown AS number or IP network" for an
// IPv4 or IPv6 address or network or an AS number. Nothing for every other
// object and target. Fails for a top-level label that has no ASCII form.
Result<std::optional<IanaQuestion>> iana_question_for(std::string_view object, const Target& tables);
// The same for an object already described.
Result<std::optional<IanaQuestion>> iana_question_for(const ObjectDescription& object, const Target& tables);

} // namespace whois
