// IPv4 endpoints embedded in 6to4 and Teredo IPv6 addresses.
#pragma once

#include <string>
#include <string_view>

namespace whois {

// The endpoint as a dotted quad, or "0.0.0.0" when the address does not
// have the expected form.
std::string convert_6to4(std::string_view object);
std::string convert_teredo(std::string_view object);

} // namespace whois
