// Connection and response relay.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "port/port.h"
#include "settings.h"

namespace whois {

// Size of the line buffer: a response line holds at most 1,999 bytes.
inline constexpr std::size_t line_buffer_size = 2000;

// Ends the run for an answer that stayed silent past the idle limit.
[[noreturn]] void err_idle(std::chrono::milliseconds idle);

// Finds a referral in one response line, or nothing.
std::optional<std::string> find_referral(std::string_view line);

// Sends the query (already ended with CR LF), relays the answer to standard
// output through the disclaimer filter and returns the first referral of
// the answer, if any. Ends the run on a failed send, on an answer that ends
// inside a disclaimer and on an answer that stays silent past the idle limit.
std::optional<std::string> do_query(const port::Socket& s, std::string_view query,
                                    std::chrono::milliseconds idle = limits::idle_timeout);

} // namespace whois
