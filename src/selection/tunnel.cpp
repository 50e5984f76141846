// Placeholder until the tunnel converters land.
#include "tunnel.h"

namespace whois {

std::string convert_6to4(std::string_view) { return "0.0.0.0"; }
std::string convert_teredo(std::string_view) { return "0.0.0.0"; }

} // namespace whois
