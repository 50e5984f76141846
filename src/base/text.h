// Byte-level text readings shared by the classifier, the tunnel converters
// and the relay. They follow the C library in the "C" locale, whatever the
// locale of the process.
#pragma once

#include <cstdint>
#include <string_view>

namespace whois {

constexpr bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }

constexpr bool is_c_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

constexpr char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Equal when ASCII letters are folded to lower case: protocol words (media
// types, RDAP roles, vCard names) compare so whatever their case.
constexpr bool equal_ascii_folded(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
    return true;
}

// The value of a hexadecimal digit, or -1.
constexpr int hex_value(char c) {
    if (is_ascii_digit(c)) return c - '0';
    c = ascii_lower(c);
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// C1 controls are C2 80 to C2 9F in UTF-8: the lead byte and the second
// bytes, which terminals obey as controls.
constexpr unsigned char c1_lead = 0xC2;
constexpr bool is_c1_tail(unsigned char b) { return b >= 0x80 && b <= 0x9F; }

// Leading white space and one sign, as the C conversions accept them.
// Returns true for a minus sign.
constexpr bool skip_space_and_sign(std::string_view s, std::size_t& i) {
    while (i < s.size() && is_c_space(s[i])) ++i;
    bool negative = i < s.size() && s[i] == '-';
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    return negative;
}

// A number read the way atoi reads it (leading white space, one sign,
// decimal digits up to the first other byte, none giving 0), reduced to its
// low 16 bits. The sum runs modulo 2^32, so overlong numbers wrap instead of
// clamping; the low 16 bits of the written number survive either way.
constexpr std::uint16_t atoi_low16(std::string_view s) {
    std::size_t i = 0;
    bool negative = skip_space_and_sign(s, i);
    std::uint32_t v = 0;
    for (; i < s.size() && is_ascii_digit(s[i]); ++i) v = v * 10 + static_cast<std::uint32_t>(s[i] - '0');
    if (negative) v = 0 - v;
    return static_cast<std::uint16_t>(v);
}

} // namespace whois
