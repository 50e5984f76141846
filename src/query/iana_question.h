// Which objects IANA is asked about, and with what text: those the tables
// give up on although IANA knows where they are registered.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "selection/object.h"

namespace whois {

struct IanaQuestion {
    std::string query; // sent to IANA: a top-level label, or the object as typed
    std::string tld;   // a domain's top-level label in ASCII and lower case; empty for numbers
    std::string error; // a top-level label that has no ASCII form: why (nothing is asked)
};

// The question for IANA when the classifier's designator gives up on the
// object: "no server known for this kind of object" for a domain name (its
// last label letters, or an A-label, in any script), "unknown AS number or
// IP network" for an IPv4 or IPv6 address or network or an AS number.
// Nothing for every other object and designator.
std::optional<IanaQuestion> iana_question_for(std::string_view object, std::string_view designator);
// The same for an object already described.
std::optional<IanaQuestion> iana_question_for(const ObjectDescription& object, std::string_view designator);

} // namespace whois
