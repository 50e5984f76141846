// Finding where lines may end, 64 bytes at a time: vector compares where the
// processor has SSE2, a plain loop elsewhere.
#pragma once

#include <cstddef>
#include <cstdint>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace port {

// Bit i set when p[i] may be a line feed, a carriage return or a NUL: the
// only bytes where a shown line can end. Whole 64-byte chunks may also mark
// other bytes up to 13 (one compare instead of three; tabs and the like are
// rare, and the caller passes over them), shorter ones only the three.
inline std::uint64_t line_end_candidates(const char* p, std::size_t n) {
    std::uint64_t bits = 0;
#if defined(__SSE2__)
    if (n == 64) {
        const __m128i cr = _mm_set1_epi8('\r');
        const __m128i zero = _mm_setzero_si128();
        for (std::size_t i = 0; i < 4; ++i) {
            __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * i));
            __m128i low = _mm_cmpeq_epi8(_mm_subs_epu8(v, cr), zero); // v - 13 saturates to 0
            bits |= static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm_movemask_epi8(low)))
                    << (16 * i);
        }
        return bits;
    }
#endif
    for (std::size_t i = 0; i < n; ++i)
        if (p[i] == '\n' || p[i] == '\r' || p[i] == '\0') bits |= std::uint64_t{1} << i;
    return bits;
}

} // namespace port
