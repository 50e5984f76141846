// Placeholder until the classifier lands: trailing dots, blanks and tabs go,
// and every object goes to the default server.
#include "classifier.h"

#include "designator.h"

namespace whois {

std::string normalize_domain(std::string_view object) {
    std::size_t n = object.size();
    while (n > 0 && (object[n - 1] == '.' || object[n - 1] == ' ' || object[n - 1] == '\t')) --n;
    return std::string(object.substr(0, n));
}

std::string_view whichwhois(std::string_view) { return desig_default; }
int domcmp(std::string_view, std::string_view) { return 0; }
std::uint32_t myinet_aton(std::string_view) { return 0; }
std::uint32_t asn32_to_long(std::string_view) { return 0; }
std::string_view whereas(std::uint16_t) { return desig_unknown_alloc; }
std::string_view whereas32(std::uint32_t) { return desig_unknown_alloc; }

} // namespace whois
