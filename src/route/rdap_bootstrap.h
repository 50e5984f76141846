// The bootstrap registries that name the RDAP servers of objects.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "rdap/rdap_object.h"

namespace whois {

// The bootstrap file for a kind ("dns.json", ...), "" for none.
std::string_view bootstrap_file(RdapKind kind);

// The base URL that a bootstrap registry names for the object (https
// preferred, ending in '/'), "" when it names none; nothing when the text
// is not a bootstrap registry.
std::optional<std::string> bootstrap_service(std::string_view registry, const RdapObject& object);

} // namespace whois
