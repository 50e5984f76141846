// The number and address readers every reading of an object uses: strict
// ones for RDAP and the bootstrap files, and the older scanning ones that
// the server tables keep (they accept what the C library's conversions
// accept, so "1.2.3.4/x" is still an IPv4 network to them).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace whois {

// Decimal digits only, at most 32 bits.
std::optional<std::uint32_t> parse_u32(std::string_view s);

// Four dotted decimal numbers of at most three digits and 255 each.
std::optional<std::array<std::uint8_t, 4>> parse_ipv4(std::string_view s);

// An IPv6 address in its text forms, or nothing.
std::optional<std::array<std::uint8_t, 16>> parse_ipv6(std::string_view text);

// "address/len" split; the length defaults to the full width. False when
// the length is no decimal number up to the width.
bool split_prefix(std::string_view text, int width, std::string_view& address, int& len);

// An address or network, strictly read: "192.0.2.0/24", "2001:db8::/32"
// (no length: the full width).
struct Network {
    std::array<std::uint8_t, 16> address{}; // IPv4 in the first four bytes
    int prefix_len = 0;
};

// The IPv6 (v6) or IPv4 network the text holds, or nothing.
std::optional<Network> parse_network(std::string_view text, bool v6);

// Dotted IPv4 address (optionally followed by "/len"), or 0.
std::uint32_t parse_ipv4_loose(std::string_view text);

// AS number written as two dotted 16-bit halves, or 0.
std::uint32_t parse_asn_dotted(std::string_view text);

// A hexadecimal group read like strtol(s, nullptr, 16) with a 32-bit long:
// out-of-range values clamp to the largest or smallest long. Returned as the
// long's 32-bit pattern.
std::uint32_t read_hex_group(std::string_view s);

// How a decimal AS number reads when read the way atoi reads it.
enum class AsWidth {
    narrow,   // up to 65535, or negative: goes by its low 16 bits
    wide,     // above 65535: goes by its full 32-bit value
    too_wide, // needs more than 32 bits: no AS number
};
struct DecimalAs {
    AsWidth width = AsWidth::too_wide;
    std::uint32_t number = 0; // the low 16 bits for narrow, the value for wide
};

// A decimal AS number (white space, one sign, digits up to the first other
// byte), read the way atoi reads it.
DecimalAs read_decimal_as(std::string_view text);

} // namespace whois
