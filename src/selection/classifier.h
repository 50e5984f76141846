// The object classifier: from the text of an object to a server designator.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "object.h"

namespace whois {

// The object without trailing dots, blanks and tabs.
std::string normalize_domain(std::string_view object);

// The designator for an object (static data, never freed).
std::string_view choose_server(std::string_view object);
// The same for an object already described.
std::string_view choose_server(const ObjectDescription& d);

// True when key is a suffix of object, object letters folded to lower case.
bool domain_has_suffix(std::string_view object, std::string_view key);

// The server of the first 16-bit AS range holding asn, or "unknown allocation".
std::string_view as16_server(std::uint16_t asn);
// The server of the first 32-bit AS range holding asn, or "unknown allocation".
std::string_view as32_server(std::uint32_t asn);

} // namespace whois
