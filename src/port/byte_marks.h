// Finding the bytes a text filter must look at, 64 bytes at a time: vector
// compares where the processor has SSE2, a plain loop elsewhere. The filter
// copies the runs between them whole.
#pragma once

#include <cstddef>
#include <cstdint>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace port {

// Kinds of byte a scan marks; a caller passes the kinds it handles.
inline constexpr unsigned mark_controls = 1; // below 0x20, and DEL
inline constexpr unsigned mark_c2 = 2;       // 0xC2, the lead byte of a C1 control in UTF-8
inline constexpr unsigned mark_high = 4;     // 0x80 and above

// Bit i set when p[i] is of one of the kinds; n is at most 64.
inline std::uint64_t marked_bytes(const char* p, std::size_t n, unsigned kinds) {
    std::uint64_t bits = 0;
#if defined(__SSE2__)
    if (n == 64) {
        const __m128i below_space = _mm_set1_epi8(0x1F);
        const __m128i del = _mm_set1_epi8(0x7F);
        const __m128i c2 = _mm_set1_epi8(static_cast<char>(0xC2));
        const __m128i zero = _mm_setzero_si128();
        for (std::size_t i = 0; i < 4; ++i) {
            __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * i));
            __m128i hit = zero;
            if ((kinds & mark_controls) != 0) // v - 31 saturates to 0 for v <= 31
                hit =
                    _mm_or_si128(_mm_cmpeq_epi8(_mm_subs_epu8(v, below_space), zero), _mm_cmpeq_epi8(v, del));
            if ((kinds & mark_c2) != 0) hit = _mm_or_si128(hit, _mm_cmpeq_epi8(v, c2));
            if ((kinds & mark_high) != 0) hit = _mm_or_si128(hit, v); // the top bit is the mark
            bits |= static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm_movemask_epi8(hit)))
                    << (16 * i);
        }
        return bits;
    }
#endif
    for (std::size_t i = 0; i < n; ++i) {
        auto b = static_cast<unsigned char>(p[i]);
        bool hit = ((kinds & mark_controls) != 0 && (b < 0x20 || b == 0x7F)) ||
                   ((kinds & mark_c2) != 0 && b == 0xC2) || ((kinds & mark_high) != 0 && b >= 0x80);
        if (hit) bits |= std::uint64_t{1} << i;
    }
    return bits;
}

} // namespace port
