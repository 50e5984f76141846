// Process-wide settings made by the run and read by the query handling.
#pragma once

#include <chrono>
#include <cstddef>
#include <string_view>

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

inline int initial_hide_state = HIDE_OFF;     // initial hide state of every answer
inline std::string_view client_tag = "Tq1.0"; // sent to RIPE-style servers
inline int verbose_mode = 0;                  // --verbose

// Bounds on waiting and on referral chains, in one place.
namespace limits {
inline constexpr std::chrono::milliseconds connect_timeout{30'000};
// A port-43 server the program chose itself, when another road may answer:
// offices that drop port 43 must not cost the whole connect timeout.
inline constexpr std::chrono::milliseconds road_connect_timeout{5'000};
inline constexpr std::chrono::milliseconds idle_timeout{60'000};
inline constexpr int max_referrals = 10;
// Fewer bytes than this in a window ends an exchange, on both paths: no
// real answer comes this slowly, and a server trickling bytes cannot hold
// the run. (20 bytes a second on average.)
inline constexpr std::size_t low_speed_bytes = 1200;
inline constexpr std::chrono::milliseconds low_speed_window{60'000};
// One RDAP request, its redirects included, ends after this long.
inline constexpr std::chrono::milliseconds rdap_request_timeout{300'000};
} // namespace limits

} // namespace whois
