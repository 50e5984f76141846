// Where an RDAP lookup asks: the base URL for an object.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"

namespace whois {

// The base URL (ending in '/') that the bootstrap files name for the object,
// or nothing when they name none or the object is none RDAP knows. Fails
// when a bootstrap file cannot be had.
Result<std::optional<std::string>> rdap_service(std::string_view object);

// The base URL (ending in '/') to ask about the object over RDAP: a server
// given with -h that is an http(s) URL, otherwise the one the bootstrap
// files choose. Gone (no service) when no RDAP service is known for the
// object, or the server given is no URL: port 43 is then the road.
Result<std::string> rdap_base(std::string_view object, const std::optional<std::string>& server);

} // namespace whois
