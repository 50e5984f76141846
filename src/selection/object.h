// One object, read once: what it is and the numbers and labels in it, for
// the server tables, the RDAP bootstrap and the questions put to IANA.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "numbers.h"

namespace whois {

// What an object is under the strict reading (the one RDAP names objects by).
enum class ObjectKind { none, domain, ipv4, ipv6, autnum, entity };

// The description of one object. Its views point into the text it was read
// from, which must outlive it.
struct ObjectDescription {
    std::string_view text; // the object as given

    // The strict reading: every part parsed whole.
    ObjectKind kind = ObjectKind::none;
    std::array<std::uint8_t, 16> address{}; // IPv4 in the first four bytes
    int prefix_len = 0;                     // of an address or network
    std::uint32_t asn = 0;
    std::string_view top_label;  // a domain's last label
    std::string_view handle_tag; // an entity handle's tag ("ARIN" of "X1-ARIN"), or empty

    // The scanning readings the server tables go by.
    bool as_prefix = false;        // begins with "as", any case
    DecimalAs decimal_asn;         // the text after "as", read like atoi
    std::uint32_t dotted_asn = 0;  // the text after "as" as "high.low", 0 for none
    std::uint32_t loose_ipv4 = 0;  // the text as a dotted IPv4 address or network, 0 for none
    std::uint32_t ipv6_first = 0;  // the first hexadecimal group, read like strtol
    std::uint32_t ipv6_second = 0; // the group after the first colon, likewise
};

// Reads the object once, for every reading above.
ObjectDescription describe_object(std::string_view text);

} // namespace whois
