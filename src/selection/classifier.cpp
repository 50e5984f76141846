// The object classifier: a fixed order of rules over the text of the object,
// then a linear scan of the matching built-in table.
#include "classifier.h"

#include "designator.h"
#include "servers.h"
#include "tables.h"
#include "base/text.h"

namespace whois {

namespace {

// The object begins with the lower-case key, ignoring the object's case.
bool begins_with_folded(std::string_view s, std::string_view key) {
    if (key.size() > s.size()) return false;
    for (std::size_t i = 0; i < key.size(); ++i)
        if (ascii_lower(s[i]) != key[i]) return false;
    return true;
}

template <typename Table>
std::string_view first_in_range(const Table& table, std::uint32_t n) {
    for (const auto& r : table)
        if (r.low <= n && n <= r.high) return r.server;
    return desig_unknown_alloc;
}

// An AS number written in decimal after "as", read the way atoi reads it.
// Numbers up to 65535, and the negative ones, go by their low 16 bits;
// larger ones by their full 32-bit value, exactly as their dotted form does.
// A number that needs more than 32 bits is no AS number.
std::string_view decimal_as_server(const DecimalAs& asn) {
    switch (asn.width) {
    case AsWidth::narrow:
        return as16_server(static_cast<std::uint16_t>(asn.number));
    case AsWidth::wide:
        return as32_server(asn.number);
    case AsWidth::too_wide:
        break;
    }
    return desig_unknown_alloc;
}

// The first two groups of an IPv6 address, read loosely, against the
// table of prefixes.
std::string_view ipv6_server(const ObjectDescription& d) {
    if (d.ipv6_first == 0) return desig_unknown_kind;
    std::uint32_t v = d.ipv6_first * 65536u + d.ipv6_second;
    for (const auto& r : ipv6_blocks)
        if ((v & prefix_mask(r.prefix_len)) == r.prefix) return r.server;
    return desig_unknown_alloc;
}

} // namespace

std::string normalize_domain(std::string_view object) {
    std::size_t n = object.size();
    while (n > 0 && (object[n - 1] == '.' || object[n - 1] == ' ' || object[n - 1] == '\t')) --n;
    return std::string(object.substr(0, n));
}

bool domain_has_suffix(std::string_view object, std::string_view key) {
    if (key.empty() || key.size() > object.size()) return false;
    return begins_with_folded(object.substr(object.size() - key.size()), key);
}

std::string_view as16_server(std::uint16_t asn) { return first_in_range(as16_ranges, asn); }

std::string_view as32_server(std::uint32_t asn) { return first_in_range(as32_ranges, asn); }

std::string_view choose_server(std::string_view object) { return choose_server(describe_object(object)); }

std::string_view choose_server(const ObjectDescription& d) {
    std::string_view object = d.text;

    // 1. IPv6, or an AS number followed by a colon (AS123:AS-FOO).
    if (object.find(':') != std::string_view::npos) {
        if (d.as_prefix)
            return object.size() > 2 && is_ascii_digit(object[2]) ? decimal_as_server(d.decimal_asn)
                                                                  : desig_default;
        return ipv6_server(d);
    }

    // 2. Mail addresses.
    if (object.find('@') != std::string_view::npos) return desig_unknown_kind;

    // 3. A plain word: an AS number or a Network Solutions handle.
    if (object.find_first_of(".-") == std::string_view::npos) {
        if (d.as_prefix && object.size() > 2 && (is_ascii_digit(object[2]) || object[2] == ' '))
            return decimal_as_server(d.decimal_asn);
        if (!object.empty() && object[0] == '!') return servers::networksolutions;
        return desig_unknown_kind;
    }

    // 4. An AS number in the dotted 32-bit form.
    if (d.dotted_asn != 0) return as32_server(d.dotted_asn);

    // 5. An IPv4 address or network.
    if (d.loose_ipv4 != 0) {
        for (const auto& r : ipv4_blocks)
            if ((d.loose_ipv4 & r.mask) == r.prefix) return r.server;
        return desig_unknown_kind;
    }
    // 6. Domain and handle suffixes; no object matches keys of both.
    for (const auto& table : {domain_suffix_servers, handle_suffix_servers})
        for (const auto& r : table)
            if (domain_has_suffix(object, r.key)) return r.server;

    // 7. A domain name no suffix knows.
    if (object.find('.') != std::string_view::npos) return desig_unknown_kind;

    // 8. Handle prefixes.
    for (const auto& r : handle_prefix_servers)
        if (begins_with_folded(object, r.key)) return r.server;
    return desig_default;
}

} // namespace whois
