// RDAP objects and the bootstrap registries that name their servers.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "selection/object.h"

namespace whois {

// RDAP names objects by their strict kind.
using RdapKind = ObjectKind;

struct RdapObject {
    RdapKind kind = RdapKind::none;
    std::string path;                  // below the base URL: "domain/example.com"
    std::string key;                   // domain in lower case, or an entity's tag
    std::array<std::uint8_t, 16> ip{}; // address, IPv4 in the first four bytes
    int prefix_len = 0;                // of an address or network
    std::uint32_t asn = 0;
};

// What kind of object the text is, and how RDAP names it. Domains are
// expected in their ASCII form.
RdapObject rdap_classify(std::string_view object);
// The same for an object already described.
RdapObject rdap_classify(const ObjectDescription& d);

// The bootstrap file for a kind ("dns.json", ...), "" for none.
std::string_view bootstrap_file(RdapKind kind);

// The base URL that a bootstrap registry names for the object (https
// preferred, ending in '/'), "" when it names none; nothing when the text
// is not a bootstrap registry.
std::optional<std::string> bootstrap_service(std::string_view registry, const RdapObject& object);

} // namespace whois
