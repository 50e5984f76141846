// The hide state of one answer, as the disclaimer filter (hide.h) drives it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace whois {

// What the filter is doing for one answer.
enum class HideMode : std::uint8_t {
    off,      // hiding is off: every line is shown
    watching, // watching for the start of a disclaimer
    inside,   // inside a disclaimer: hiding up to its end
};

// The hide state of one answer: its mode and, inside a disclaimer, the hide
// row whose disclaimer it is.
struct HideState {
    HideMode mode = HideMode::off;
    std::size_t row = 0; // for HideMode::inside

    // Implicit, so that a mode stands for its state (initial_hide_state =
    // HideMode::watching).
    // cppcheck-suppress noExplicitConstructor
    constexpr HideState(HideMode m = HideMode::off) : mode(m) {}

    // The state inside the disclaimer of hide row `r`.
    static constexpr HideState inside(std::size_t r) {
        HideState s(HideMode::inside);
        s.row = r;
        return s;
    }
    // True while a disclaimer is being hidden.
    constexpr bool is_inside() const { return mode == HideMode::inside; }
    constexpr bool operator==(const HideState&) const = default;
};

} // namespace whois
