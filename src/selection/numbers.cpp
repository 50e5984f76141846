// Number and address readers: the strict ones parse whole fields, the
// scanning ones reproduce the C library's conversions byte for byte.
#include "numbers.h"

#include <algorithm>
#include <limits>

#include "base/text.h"

namespace whois {

namespace {

// One "%lu" conversion of sscanf: white space, one sign, at least one decimal
// digit, read like strtoul with a 32-bit unsigned long. A magnitude above
// ULONG_MAX gives ULONG_MAX; a minus sign negates modulo 2^32, so "-1" reads
// as 4294967295 and "-0" as 0. False on a matching failure.
bool scan_lu(std::string_view s, std::size_t& i, std::uint32_t& out) {
    bool negative = skip_space_and_sign(s, i);
    if (i >= s.size() || !is_ascii_digit(s[i])) return false;
    constexpr std::uint64_t ulong_max = std::numeric_limits<std::uint32_t>::max();
    std::uint64_t v = 0;
    for (; i < s.size() && is_ascii_digit(s[i]); ++i) {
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

// One group of an IPv6 address: one to four hexadecimal digits.
std::optional<std::uint16_t> parse_ipv6_group(std::string_view part) {
    if (part.empty() || part.size() > 4) return std::nullopt;
    unsigned v = 0;
    for (char c : part) {
        if (hex_value(c) < 0) return std::nullopt;
        v = v * 16 + static_cast<unsigned>(hex_value(c));
    }
    return static_cast<std::uint16_t>(v);
}

// The groups written, in order, and where "::" stands (-1 for nowhere).
struct Ipv6Groups {
    std::array<std::uint16_t, 8> groups{};
    int count = 0;
    int gap = -1;
};

// Reads the groups of an IPv6 address, a dotted IPv4 tail as two groups.
std::optional<Ipv6Groups> read_ipv6_groups(std::string_view s) {
    Ipv6Groups g;
    if (s.substr(0, 2) == "::") {
        g.gap = 0;
        s.remove_prefix(2);
    }
    while (!s.empty()) {
        std::size_t end = s.find(':');
        std::string_view part = s.substr(0, end);
        if (part.find('.') != std::string_view::npos && end == std::string_view::npos && g.count <= 6) {
            auto v4 = parse_ipv4(part);
            if (!v4) return std::nullopt;
            g.groups[static_cast<std::size_t>(g.count++)] =
                static_cast<std::uint16_t>((*v4)[0] << 8 | (*v4)[1]);
            g.groups[static_cast<std::size_t>(g.count++)] =
                static_cast<std::uint16_t>((*v4)[2] << 8 | (*v4)[3]);
            break;
        }
        std::optional<std::uint16_t> group = parse_ipv6_group(part);
        if (!group || g.count == 8) return std::nullopt;
        g.groups[static_cast<std::size_t>(g.count++)] = *group;
        if (end == std::string_view::npos) break;
        s.remove_prefix(end + 1);
        if (!s.empty() && s.front() == ':') {
            if (g.gap >= 0) return std::nullopt;
            g.gap = g.count;
            s.remove_prefix(1);
        } else if (s.empty()) {
            return std::nullopt; // a single trailing colon
        }
    }
    return g;
}

} // namespace

std::optional<std::uint32_t> parse_u32(std::string_view s) {
    if (s.empty() || s.size() > 10) return std::nullopt;
    std::uint64_t v = 0;
    for (char c : s) {
        if (!is_ascii_digit(c)) return std::nullopt;
        v = v * 10 + static_cast<std::uint64_t>(c - '0');
    }
    if (v > 0xffffffffu) return std::nullopt;
    return static_cast<std::uint32_t>(v);
}

std::optional<std::array<std::uint8_t, 4>> parse_ipv4(std::string_view s) {
    std::array<std::uint8_t, 4> out{};
    for (std::size_t i = 0; i < 4; ++i) {
        std::size_t dot = i < 3 ? s.find('.') : s.size();
        if (dot == std::string_view::npos || dot == 0 || dot > 3) return std::nullopt;
        std::optional<std::uint32_t> v = parse_u32(s.substr(0, dot));
        if (!v || *v > 255) return std::nullopt;
        out[i] = static_cast<std::uint8_t>(*v);
        s.remove_prefix(i < 3 ? dot + 1 : dot);
    }
    return out;
}

std::optional<std::array<std::uint8_t, 16>> parse_ipv6(std::string_view text) {
    std::optional<Ipv6Groups> g = read_ipv6_groups(text);
    if (!g) return std::nullopt;
    if (g->gap < 0 && g->count != 8) return std::nullopt;
    if (g->gap >= 0 && g->count > 7) return std::nullopt;
    std::array<std::uint16_t, 8> full{};
    auto n = static_cast<std::size_t>(g->count);
    std::size_t tail = g->gap < 0 ? 0 : n - static_cast<std::size_t>(g->gap);
    for (std::size_t i = 0; i < n - tail; ++i) full[i] = g->groups[i];
    for (std::size_t i = 0; i < tail; ++i) full[8 - tail + i] = g->groups[n - tail + i];
    std::array<std::uint8_t, 16> out{};
    for (std::size_t i = 0; i < 8; ++i) {
        out[2 * i] = static_cast<std::uint8_t>(full[i] >> 8);
        out[2 * i + 1] = static_cast<std::uint8_t>(full[i] & 0xff);
    }
    return out;
}

bool split_prefix(std::string_view text, int width, std::string_view& address, int& len) {
    std::size_t slash = text.find('/');
    address = text.substr(0, slash);
    len = width;
    if (slash == std::string_view::npos) return true;
    std::optional<std::uint32_t> v = parse_u32(text.substr(slash + 1));
    if (!v || *v > static_cast<std::uint32_t>(width)) return false;
    len = static_cast<int>(*v);
    return true;
}

std::optional<Network> parse_network(std::string_view text, bool v6) {
    Network n;
    std::string_view address;
    if (!split_prefix(text, v6 ? 128 : 32, address, n.prefix_len)) return std::nullopt;
    if (v6) {
        auto a = parse_ipv6(address);
        if (!a) return std::nullopt;
        n.address = *a;
    } else {
        auto a = parse_ipv4(address);
        if (!a) return std::nullopt;
        std::copy(a->begin(), a->end(), n.address.begin());
    }
    return n;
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

DecimalAs read_decimal_as(std::string_view text) {
    std::size_t i = 0;
    bool negative = skip_space_and_sign(text, i);
    constexpr std::uint64_t as32_max = std::numeric_limits<std::uint32_t>::max();
    std::uint64_t v = 0;
    for (; i < text.size() && is_ascii_digit(text[i]) && v <= as32_max; ++i)
        v = v * 10 + static_cast<std::uint64_t>(text[i] - '0');
    if (negative || v <= 65535) return {AsWidth::narrow, atoi_low16(text)};
    if (v > as32_max) return {AsWidth::too_wide, 0};
    return {AsWidth::wide, static_cast<std::uint32_t>(v)};
}

} // namespace whois
