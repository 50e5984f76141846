// The hide state of one answer, as the disclaimer filter (hide.h) drives it.
#pragma once

#include <cstddef>

namespace whois {

// Hide states of one answer (see hide.h): off, watching for a start
// marker, or inside the disclaimer of one hide row.
inline constexpr int HIDE_OFF = -2;
inline constexpr int HIDE_WATCHING = -1;

// The state inside the disclaimer of hide row `row`.
constexpr int hide_inside_row(std::size_t row) { return static_cast<int>(2 * row); }
// True while a disclaimer is being hidden.
constexpr bool hide_is_inside(int state) { return state >= 0; }
// The hide row whose disclaimer an inside state is hiding.
constexpr std::size_t hide_row_of(int state) { return static_cast<std::size_t>(state / 2); }

} // namespace whois
