// How RDAP names an object: its kind and its path below a base URL.
#pragma once

#include <array>
#include <cstdint>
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

} // namespace whois
