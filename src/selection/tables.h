// The built-in registry tables. Each is read from its first row; the first
// row that matches decides, so narrower rows stand before wider ones.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "designator.h"

namespace whois {

// The top len bits set: the mask of an IPv4 or IPv6 row.
constexpr std::uint32_t prefix_mask(unsigned len) { return len == 0 ? 0 : ~std::uint32_t{0} << (32 - len); }

struct KeyServer {
    std::string_view key;    // lower case
    std::string_view server; // designator
};

struct Ipv4Block {
    std::uint32_t prefix; // first octet in the top byte
    std::uint32_t mask;
    std::string_view server;
};

struct Ipv6Block {
    std::uint32_t prefix; // first two 16-bit groups, the first in the top half
    std::uint16_t prefix_len;
    std::string_view server;
};

struct AsRange {
    std::uint16_t low, high; // inclusive
    std::string_view server;
};

struct As32Range {
    std::uint32_t low, high; // inclusive; high part * 65536 + low part
    std::string_view server;
};

// Domain names by suffix: top-level domains as IANA's listing of the date
// in data/iana/README.md has them, and second-level zones with a registry
// of their own.
extern const std::span<const KeyServer> domain_suffix_servers;
// Registry handles by suffix ("-arin"); no key holds a dot, so no domain
// name matches one.
extern const std::span<const KeyServer> handle_suffix_servers;
// Registry handles by prefix ("net-"), for objects without a dot.
extern const std::span<const KeyServer> handle_prefix_servers;
// IPv4 networks: wide blocks of each registry, narrower exceptions first.
extern const std::span<const Ipv4Block> ipv4_blocks;
// IPv6 prefixes by their first 32 bits.
extern const std::span<const Ipv6Block> ipv6_blocks;
// AS numbers below 65536.
extern const std::span<const AsRange> as16_ranges;
// AS numbers above 65535, as written in the dotted form.
extern const std::span<const As32Range> as32_ranges;

} // namespace whois
