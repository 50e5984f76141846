// The object classifier: from the text of an object to a server designator.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace whois {

// The object without trailing dots, blanks and tabs.
std::string normalize_domain(std::string_view object);

// The designator for an object (static data, never freed).
std::string_view choose_server(std::string_view object);

// 1 when key is a suffix of object, object letters folded to lower case.
int domain_has_suffix(std::string_view object, std::string_view key);

// Dotted IPv4 address (optionally followed by "/len"), or 0.
std::uint32_t parse_ipv4_loose(std::string_view text);

// AS number written as two dotted 16-bit halves, or 0.
std::uint32_t parse_asn_dotted(std::string_view text);

// The server of the first 16-bit AS range holding asn, or "unknown allocation".
std::string_view as16_server(std::uint16_t asn);
// The server of the first 32-bit AS range holding asn, or "unknown allocation".
std::string_view as32_server(std::uint32_t asn);

} // namespace whois
