// Thin-registry lookups: the registry's answer names the registrar's server.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "port/port.h"

namespace whois {

// "=" dialect (.com, .net, .cc). Shows the registry's answer byte for byte
// and returns the registrar's server, or nothing.
std::optional<std::string> query_crsnic(const port::Socket& s, std::string_view object);

// "FULL " dialect (.org).
std::optional<std::string> query_pir(const port::Socket& s, std::string_view object);

} // namespace whois
