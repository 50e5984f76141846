// RDAP objects and the bootstrap registries that name their servers.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace whois {

enum class rdap_kind { none, domain, ipv4, ipv6, autnum, entity };

struct rdap_object {
    rdap_kind kind = rdap_kind::none;
    std::string path;                  // below the base URL: "domain/example.com"
    std::string key;                   // domain in lower case, or an entity's tag
    std::array<std::uint8_t, 16> ip{}; // address, IPv4 in the first four bytes
    int prefix_len = 0;                // of an address or network
    std::uint32_t asn = 0;
};

// What kind of object the text is, and how RDAP names it. Domains are
// expected in their ASCII form.
rdap_object rdap_classify(std::string_view object);

// The bootstrap file for a kind ("dns.json", ...), "" for none.
std::string_view bootstrap_file(rdap_kind kind);

// The base URL that a bootstrap registry names for the object (https
// preferred, ending in '/'), "" when it names none; nothing when the text
// is not a bootstrap registry.
std::optional<std::string> bootstrap_service(std::string_view registry, const rdap_object& object);

// Equal when ASCII letters are folded to lower case.
bool equal_ascii_folded(std::string_view a, std::string_view b);

// An IPv6 address in its text forms, or nothing.
std::optional<std::array<std::uint8_t, 16>> parse_ipv6(std::string_view text);

} // namespace whois
