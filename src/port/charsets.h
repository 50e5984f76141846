// What a byte means in UTF-8 and in Windows-1252: shared by the Windows
// console, which writes characters, and the terminal filter above, which
// converts a line that is not UTF-8.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace port {

// Length of the UTF-8 sequence that text (not empty) starts with: its length
// when it is complete and valid, 0 when the first byte is not the start of
// one, and -1 when text ends inside a sequence that is valid so far.
constexpr int utf8_sequence(std::string_view text) {
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    unsigned char c = byte(0);
    if (c < 0x80) return 1;
    std::size_t tail = 0;
    unsigned char lo = 0x80, hi = 0xBF; // allowed range of the second byte
    if (c >= 0xC2 && c <= 0xDF) {
        tail = 1;
    } else if (c >= 0xE0 && c <= 0xEF) {
        tail = 2;
        if (c == 0xE0) lo = 0xA0; // overlong
        if (c == 0xED) hi = 0x9F; // surrogates
    } else if (c >= 0xF0 && c <= 0xF4) {
        tail = 3;
        if (c == 0xF0) lo = 0x90; // overlong
        if (c == 0xF4) hi = 0x8F; // beyond U+10FFFF
    } else {
        return 0;
    }
    for (std::size_t i = 1; i <= tail; ++i) {
        if (i == text.size()) return -1;
        if (byte(i) < lo || byte(i) > hi) return 0;
        lo = 0x80;
        hi = 0xBF;
    }
    return static_cast<int>(tail + 1);
}

// The characters of Windows-1252's bytes 0x80 to 0x9F, where it differs from
// ISO-8859-1 (every other byte is the code point of its value). The five
// bytes it leaves undefined are U+FFFD, so that none becomes a C1 control.
inline constexpr std::array<char16_t, 32> cp1252_high = {
    0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD, 0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178,
};

// The character a Windows-1252 byte stands for.
constexpr char16_t cp1252_code_point(unsigned char byte) {
    if (byte >= 0x80 && byte < 0xA0) return cp1252_high[byte - 0x80];
    return byte;
}

} // namespace port
