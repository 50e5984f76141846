// The object classifier: from the text of an object to a server designator.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace whois {

// The object without trailing dots, blanks and tabs.
std::string normalize_domain(std::string_view object);

// The designator for an object (static data, never freed).
std::string_view whichwhois(std::string_view object);

// 1 when key is a suffix of object, object letters folded to lower case.
int domcmp(std::string_view object, std::string_view key);

// Dotted IPv4 address (optionally followed by "/len"), or 0.
std::uint32_t myinet_aton(std::string_view text);

// AS number written as two dotted 16-bit halves, or 0.
std::uint32_t asn32_to_long(std::string_view text);

std::string_view whereas(std::uint16_t asn);
std::string_view whereas32(std::uint32_t asn);

} // namespace whois
