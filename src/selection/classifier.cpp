// The object classifier: a fixed order of rules over the text of the object,
// then a linear scan of the matching built-in table.
#include "classifier.h"

#include <limits>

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

// A hexadecimal group read like strtol(s, nullptr, 16) with a 32-bit long:
// out-of-range values clamp to the largest or smallest long. Returned as the
// long's 32-bit pattern.
std::uint32_t read_hex_group(std::string_view s) {
    std::size_t i = 0;
    bool negative = skip_space_and_sign(s, i);
    // Skipping a bare "0x" gives the same value as reading its "0".
    if (i + 1 < s.size() && s[i] == '0' && ascii_lower(s[i + 1]) == 'x') i += 2;
    constexpr std::uint64_t limit_pos = std::numeric_limits<std::int32_t>::max();
    constexpr std::uint64_t limit_neg = limit_pos + 1;
    std::uint64_t v = 0;
    for (; i < s.size() && hex_value(s[i]) >= 0; ++i) {
        v = v * 16 + static_cast<std::uint64_t>(hex_value(s[i]));
        if (v > limit_neg) v = limit_neg + 1; // saturate: clamped below anyway
    }
    if (negative) return v >= limit_neg ? 0x80000000u : static_cast<std::uint32_t>(0 - v);
    return v > limit_pos ? 0x7fffffffu : static_cast<std::uint32_t>(v);
}

// One "%lu" conversion of sscanf: white space, one sign, at least one decimal
// digit, read like strtoul with a 32-bit unsigned long. A magnitude above
// ULONG_MAX gives ULONG_MAX; a minus sign negates modulo 2^32, so "-1" reads
// as 4294967295 and "-0" as 0. False on a matching failure.
bool scan_lu(std::string_view s, std::size_t& i, std::uint32_t& out) {
    bool negative = skip_space_and_sign(s, i);
    if (i >= s.size() || !isasciidigit(s[i])) return false;
    constexpr std::uint64_t ulong_max = std::numeric_limits<std::uint32_t>::max();
    std::uint64_t v = 0;
    for (; i < s.size() && isasciidigit(s[i]); ++i) {
        v = v * 10 + static_cast<std::uint64_t>(s[i] - '0');
        if (v > ulong_max) v = ulong_max + 1; // saturate: out of range either way
    }
    if (v > ulong_max)
        out = static_cast<std::uint32_t>(ulong_max);
    else
        out = negative ? static_cast<std::uint32_t>(0 - v) : static_cast<std::uint32_t>(v);
    return true;
}

// sscanf(text, "%lu.%lu...%c") with n numbers: how many items were read.
// The byte after the last number is stored in last.
int scan_dotted(std::string_view s, std::uint32_t* numbers, int n, char& last) {
    std::size_t i = 0;
    for (int k = 0; k < n; ++k) {
        if (k > 0) {
            if (i >= s.size() || s[i] != '.') return k;
            ++i;
        }
        if (!scan_lu(s, i, numbers[k])) return k;
    }
    if (i >= s.size()) return n;
    last = s[i];
    return n + 1;
}

template <typename Table>
std::string_view first_in_range(const Table& table, std::uint32_t n) {
    for (const auto& r : table)
        if (r.low <= n && n <= r.high) return r.server;
    return desig_unknown_alloc;
}

// An AS number written in decimal after "as", read the way atoi reads it
// (white space, one sign, digits up to the first other byte). Numbers up to
// 65535, and the negative ones, go by their low 16 bits; larger ones by
// their full 32-bit value, exactly as their dotted form does. A number that
// needs more than 32 bits is no AS number.
std::string_view decimal_as_server(std::string_view text) {
    std::size_t i = 0;
    bool negative = skip_space_and_sign(text, i);
    constexpr std::uint64_t as32_max = std::numeric_limits<std::uint32_t>::max();
    std::uint64_t v = 0;
    for (; i < text.size() && isasciidigit(text[i]) && v <= as32_max; ++i)
        v = v * 10 + static_cast<std::uint64_t>(text[i] - '0');
    if (negative || v <= 65535) return as16_server(atoi_low16(text));
    if (v > as32_max) return desig_unknown_alloc;
    return as32_server(static_cast<std::uint32_t>(v));
}

std::string_view ipv6_server(std::string_view object) {
    std::uint32_t first = read_hex_group(object);
    if (first == 0) return desig_unknown_kind;
    std::uint32_t second = read_hex_group(object.substr(object.find(':') + 1));
    std::uint32_t v = first * 65536u + second;
    for (const auto& r : ip6_assign)
        if ((v & prefix_mask(r.prefix_len)) == r.prefix) return r.server;
    return desig_unknown_alloc;
}

} // namespace

std::string normalize_domain(std::string_view object) {
    std::size_t n = object.size();
    while (n > 0 && (object[n - 1] == '.' || object[n - 1] == ' ' || object[n - 1] == '\t')) --n;
    return std::string(object.substr(0, n));
}

int domain_has_suffix(std::string_view object, std::string_view key) {
    if (key.empty() || key.size() > object.size()) return 0;
    return begins_with_folded(object.substr(object.size() - key.size()), key) ? 1 : 0;
}

std::uint32_t parse_ipv4_loose(std::string_view text) {
    std::uint32_t q[4];
    char last = 0;
    int items = scan_dotted(text, q, 4, last);
    if (items != 4 && !(items == 5 && last == '/')) return 0;
    for (std::uint32_t part : q)
        if (part > 255) return 0;
    return q[0] << 24 | q[1] << 16 | q[2] << 8 | q[3];
}

std::uint32_t parse_asn_dotted(std::string_view text) {
    std::uint32_t h[2];
    char last = 0;
    if (scan_dotted(text, h, 2, last) != 2) return 0;
    if (h[0] > 65535 || h[1] > 65535) return 0;
    return h[0] << 16 | h[1];
}

std::string_view as16_server(std::uint16_t asn) { return first_in_range(as_assign, asn); }

std::string_view as32_server(std::uint32_t asn) { return first_in_range(as32_assign, asn); }

std::string_view choose_server(std::string_view object) {
    bool as_prefix = begins_with_folded(object, "as");

    // 1. IPv6, or an AS number followed by a colon (AS123:AS-FOO).
    if (object.find(':') != std::string_view::npos) {
        if (as_prefix)
            return object.size() > 2 && isasciidigit(object[2]) ? decimal_as_server(object.substr(2))
                                                                : desig_default;
        return ipv6_server(object);
    }

    // 2. Mail addresses.
    if (object.find('@') != std::string_view::npos) return desig_unknown_kind;

    // 3. A plain word: an AS number or a Network Solutions handle.
    if (object.find_first_of(".-") == std::string_view::npos) {
        if (as_prefix && object.size() > 2 && (isasciidigit(object[2]) || object[2] == ' '))
            return decimal_as_server(object.substr(2));
        if (!object.empty() && object[0] == '!') return servers::networksolutions;
        return desig_unknown_kind;
    }

    // 4. An AS number in the dotted 32-bit form.
    if (as_prefix && object.size() > 2) {
        if (std::uint32_t asn = parse_asn_dotted(object.substr(2)); asn != 0) return as32_server(asn);
    }

    // 5. An IPv4 address or network.
    if (std::uint32_t addr = parse_ipv4_loose(object); addr != 0) {
        for (const auto& r : ip_assign)
            if ((addr & r.mask) == r.prefix) return r.server;
        return desig_unknown_kind;
    }

    // 6. Domain and handle suffixes.
    for (const auto& r : tld_serv)
        if (domain_has_suffix(object, r.key)) return r.server;

    // 7. A domain name no suffix knows.
    if (object.find('.') != std::string_view::npos) return desig_unknown_kind;

    // 8. Handle prefixes.
    for (const auto& r : nic_handles)
        if (begins_with_folded(object, r.key)) return r.server;
    return desig_default;
}

} // namespace whois
