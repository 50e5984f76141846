// The process-wide settings that the run makes from the command line and
// the environment, and the query handling reads.
#pragma once

#include <string_view>

#include "hide_state.h"

namespace whois {

inline HideState initial_hide_state = HideMode::off; // initial hide state of every answer
inline std::string_view client_tag = "Tq1.0";        // sent to RIPE-style servers
inline bool verbose_mode = false;                    // --verbose

} // namespace whois
