/*
 * Tells whether UTF-8 text holds a Cf character: holds_format_char decodes each well-formed
 * sequence with decode_at and tests its code point against format_ranges.
 */
#include "format_chars.h"

#include <cstddef>
#include <utility>

namespace whois {

namespace {

// The ranges of category Cf (Unicode 15), first and last, in order.
struct Range {
    char32_t first;
    char32_t last;
};
// is_format_char tests every pair in turn, so a new range needs only its first and last code
// point.
constexpr Range format_ranges[] = {
    {0x00AD, 0x00AD},   {0x0600, 0x0605},   {0x061C, 0x061C},   {0x06DD, 0x06DD},   {0x070F, 0x070F},
    {0x0890, 0x0891},   {0x08E2, 0x08E2},   {0x180E, 0x180E},   {0x200B, 0x200F},   {0x202A, 0x202E},
    {0x2060, 0x2064},   {0x2066, 0x206F},   {0xFEFF, 0xFEFF},   {0xFFF9, 0xFFFB},   {0x110BD, 0x110BD},
    {0x110CD, 0x110CD}, {0x13430, 0x1343F}, {0x1BCA0, 0x1BCA3}, {0x1D173, 0x1D17A}, {0xE0001, 0xE0001},
    {0xE0020, 0xE007F},
};

bool is_tail(unsigned char b) { return (b & 0xC0) == 0x80; }

// The code point that starts at text[i] and its length in bytes; a length
// of 0 when no well-formed sequence starts there.
std::pair<char32_t, std::size_t> decode_at(std::string_view text, std::size_t i) {
    auto b = static_cast<unsigned char>(text[i]);
    std::size_t len = b < 0x80             ? 1
                      : (b & 0xE0) == 0xC0 ? 2
                      : (b & 0xF0) == 0xE0 ? 3
                      : (b & 0xF8) == 0xF0 ? 4
                                           : 0;
    // A lead byte from 0x80 to 0xBF or from 0xF8, or a sequence cut off by the end of text, gives
    // length 0.
    if (len == 0 || i + len > text.size()) return {0, 0};
    if (len == 1) return {b, 1};
    // Keeps the lead byte's payload bits: length 3 masks with 0x0F, so E2 80 8B gives 0x2, then
    // 0x80, then 0x200B.
    char32_t c = b & (0x7F >> len);
    for (std::size_t k = 1; k < len; ++k) {
        auto t = static_cast<unsigned char>(text[i + k]);
        if (!is_tail(t)) return {0, 0};
        c = (c << 6) | (t & 0x3F);
    }
    return {c, len};
}

} // namespace

bool is_format_char(char32_t c) {
    for (const Range& r : format_ranges)
        if (c >= r.first && c <= r.last) return true;
    return false;
}

bool holds_format_char(std::string_view utf8) {
    for (std::size_t i = 0; i < utf8.size();) {
        auto [c, len] = decode_at(utf8, i);
        if (len != 0 && is_format_char(c)) return true;
        // Malformed input moves on one byte, so each following byte gets its own try at starting a
        // sequence.
        i += len == 0 ? 1 : len;
    }
    return false;
}

} // namespace whois
