#include "tunnel.h"

#include <cstdint>
#include <optional>

#include "base/text.h"

namespace whois {

namespace {

// Reads a tunnel address the way formatted input reads the patterns
// "2002:%x:%x:" and "2001:%*[^:]:%*[^:]:%*[^:]:%*[^:]:%*[^:]:%x:%x", so
// that odd input gives the same endpoint (or none) as those patterns would.
struct AddressScan {
    std::string_view s;
    std::size_t i = 0;

    bool at(char c) const { return i < s.size() && s[i] == c; }

    // Literal bytes must match exactly.
    bool literal(std::string_view text) {
        if (s.substr(i, text.size()) != text) return false;
        i += text.size();
        return true;
    }

    // "%*[^:]": one or more bytes other than a colon; no blanks skipped.
    bool skip_field() {
        std::size_t from = i;
        while (i < s.size() && s[i] != ':') ++i;
        return i > from;
    }

    // "%x": white space skipped, then an optional sign, an optional 0x or
    // 0X and at least one hex digit. Values past 16 bits come back as
    // too_wide; a minus sign wraps a non-zero group past 16 bits as well.
    static constexpr std::uint32_t too_wide = 0x10000;
    std::optional<std::uint32_t> hex() {
        bool negative = skip_space_and_sign(s, i);
        // "0x" counts as a prefix only with a digit after it; "0x" alone is a
        // started but unfinished number, which fails the conversion.
        if (at('0') && i + 1 < s.size() && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
            if (i + 2 >= s.size() || hex_value(s[i + 2]) < 0) return std::nullopt;
            i += 2;
        }
        std::uint32_t value = 0;
        std::size_t from = i;
        for (; i < s.size() && hex_value(s[i]) >= 0; ++i) {
            std::uint32_t digit = static_cast<std::uint32_t>(hex_value(s[i]));
            value = value >= too_wide ? too_wide : value * 16 + digit;
        }
        if (i == from) return std::nullopt;
        if (value > 0xffff) return too_wide;
        return negative && value != 0 ? too_wide : value;
    }
};

std::string dotted(std::uint32_t g1, std::uint32_t g2) {
    if (g1 > 0xffff || g2 > 0xffff) return "0.0.0.0";
    return std::to_string(g1 >> 8) + '.' + std::to_string(g1 & 255) + '.' + std::to_string(g2 >> 8) + '.' +
           std::to_string(g2 & 255);
}

std::string_view text_of(std::string_view object) { return object.substr(0, object.find('\0')); }

} // namespace

std::string convert_6to4(std::string_view object) {
    AddressScan scan{text_of(object)};
    if (!scan.literal("2002:")) return "0.0.0.0";
    std::optional<std::uint32_t> g1 = scan.hex();
    if (!g1 || !scan.literal(":")) return "0.0.0.0";
    std::optional<std::uint32_t> g2 = scan.hex();
    if (!g2) return "0.0.0.0";
    return dotted(*g1, *g2);
}

std::string convert_teredo(std::string_view object) {
    AddressScan scan{text_of(object)};
    if (!scan.literal("2001:")) return "0.0.0.0";
    for (int field = 0; field < 5; ++field) {
        if (!scan.skip_field() || !scan.literal(":")) return "0.0.0.0";
    }
    std::optional<std::uint32_t> g1 = scan.hex();
    if (!g1 || !scan.literal(":")) return "0.0.0.0";
    std::optional<std::uint32_t> g2 = scan.hex();
    if (!g2) return "0.0.0.0";
    return dotted(*g1 ^ 0xffff, *g2 ^ 0xffff); // a wide group stays wide
}

} // namespace whois
