// The time limits of an exchange as this run applies them: the constants of
// bounds.h, each of which a setting meant for tests can shorten.
#pragma once

#include <chrono>

#include "port/sockets.h"

namespace whois {

// The low-speed rule of every exchange, port 43 and RDAP alike. Its window
// is WHOIS_TEST_LOW_SPEED_SECONDS long when that holds a number of seconds
// below the usual window.
port::SpeedRule low_speed_rule();

// The limit on one RDAP request, redirects included; shortened by
// WHOIS_TEST_RDAP_SECONDS in the same way.
std::chrono::milliseconds rdap_request_limit();

} // namespace whois
