// Bounds on waiting and on referral chains, in one place.
#pragma once

#include <chrono>
#include <cstddef>

namespace whois {

namespace limits {
inline constexpr std::chrono::milliseconds connect_timeout{30'000};
// A port-43 server the program chose itself, when another road may answer:
// offices that drop port 43 must not cost the whole connect timeout.
inline constexpr std::chrono::milliseconds road_connect_timeout{5'000};
// IANA's server asked for another road: it answers from sites near everyone,
// and a network that dropped the first server's port-43 packets likely drops
// these too, so a blocked port 43 costs the two limits together, not 10 s.
inline constexpr std::chrono::milliseconds iana_road_connect_timeout{2'000};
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
