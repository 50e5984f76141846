// Disclaimer hiding: drops the first known legal notice of an answer.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "base/hide_state.h"

namespace whois {

// One disclaimer: the line that opens it and the line that closes it. An
// empty end marker means the disclaimer ends at the first empty line.
struct HideRow {
    std::string_view start;
    std::string_view end;
};

extern const std::span<const HideRow> disclaimer_markers;

// The index of the start markers: a line's first eight bytes as one number
// (its key), hashed to a slot that holds the rows whose start marker begins
// with those eight bytes, bit r for row r. One multiply and one load rule
// out nearly every line.
struct HideKeySlot {
    std::uint64_t key = 0;
    std::uint64_t rows = 0;
};
inline constexpr std::size_t hide_key_bytes = 8;
inline constexpr std::size_t hide_slot_bits = 7;
using HideKeySlots = std::array<HideKeySlot, std::size_t{1} << hide_slot_bits>;
extern const HideKeySlots hide_slots;
extern const std::uint64_t hide_slot_multiplier;

// A text's first eight bytes as one number, the same on every byte order.
constexpr std::uint64_t hide_key(std::string_view s) {
    std::uint64_t key = 0;
    for (std::size_t i = 0; i < hide_key_bytes; ++i)
        key |= std::uint64_t{static_cast<unsigned char>(s[i])} << (8 * i);
    return key;
}

constexpr std::size_t hide_slot_of(std::uint64_t key, std::uint64_t multiplier) {
    return static_cast<std::size_t>((key * multiplier) >> (64 - hide_slot_bits));
}

// The rows whose start marker may begin the line: those whose first eight
// bytes are the line's.
inline std::uint64_t hide_candidates(std::string_view line) {
    if (line.size() < hide_key_bytes) return 0;
    std::uint64_t key = hide_key(line);
    const HideKeySlot& slot = hide_slots[hide_slot_of(key, hide_slot_multiplier)];
    return slot.key == key ? slot.rows : 0;
}

// hide_line's step for a line that may open or close a disclaimer.
bool hide_step(HideState& hide_state, std::string_view line);

// Offers one line of an answer, exactly as read (line end included), to the
// filter. Returns true when the line is to be hidden, false when it is
// shown, and advances the answer's hide state.
inline bool hide_line(HideState& hide_state, std::string_view line) {
    // The relay's hot path: while watching, a line that begins no start
    // marker is shown as it is.
    if (hide_state.mode == HideMode::off) return false;
    if (hide_state.mode == HideMode::watching && hide_candidates(line) == 0) return false;
    return hide_step(hide_state, line);
}

} // namespace whois
