// Placeholder until the registry tables land.
#include "tables.h"

namespace whois {

const std::array<key_server, 324> tld_serv{};
const std::array<key_server, 10> nic_handles{};
const std::array<ipv4_block, 196> ip_assign{};
const std::array<ipv6_block, 32> ip6_assign{};
const std::array<as_range, 53> as_assign{};
const std::array<as32_range, 5> as32_assign{};

} // namespace whois
