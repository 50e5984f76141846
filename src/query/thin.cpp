// Placeholder until the thin-registry lookups land.
#include "thin.h"

namespace whois {

std::optional<std::string> query_crsnic(const port::Socket&, std::string_view) { return std::nullopt; }
std::optional<std::string> query_pir(const port::Socket&, std::string_view) { return std::nullopt; }

} // namespace whois
