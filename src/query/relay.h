// The relay of a port-43 answer: its lines to standard output through the
// disclaimer filter, its first referral noted.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "port/port.h"
#include "referral.h"
#include "settings.h"

namespace whois {

// Size of the line buffer: a response line holds at most 1,999 bytes.
inline constexpr std::size_t line_buffer_size = 2000;

// The state of one answer as the relay reads it.
struct RelayState {
    int hide = initial_hide_state;       // the disclaimer filter's state
    std::optional<std::string> referral; // the first referral found
};

// Relays the response lines that data[0, len) holds whole to standard
// output through the disclaimer filter, noting the first referral. A line
// is the bytes up to and including a line feed, at most 1,999 of them; it
// is shown up to its first CR, LF or NUL, followed by a line feed. When
// `last` is set the bytes after the last line feed form a line too.
// Returns the number of bytes used: the rest starts a line still to come.
std::size_t relay_block(RelayState& st, const char* data, std::size_t len, bool last);

// Sends the query (already ended with CR LF), relays the answer to standard
// output through the disclaimer filter and returns the first referral of
// the answer, if any. Ends the run with status 2, after showing everything
// received, on a failed send, a failed receive, an answer that stays silent
// past the idle limit and an answer that ends inside a disclaimer.
std::optional<std::string> relay_query(const port::Socket& s, std::string_view query,
                                       std::chrono::milliseconds idle = limits::idle_timeout);

// How a server the program chose itself answered, judged by the whole
// answer when it is short.
enum class RelayEnd {
    answered,     // shown; a referral may follow
    gone,         // nothing shown: closed or reset before a byte, or a refusal
    rate_limited, // shown: the whole answer asks the client to slow down
};

struct RelayOutcome {
    RelayEnd end = RelayEnd::answered;
    std::optional<std::string> referral; // answered: the first referral
    std::string why; // gone: ": the connection closed before any answer", " answered only: ...";
                     // rate_limited: when to retry
};

// relay_query for a server that another road may replace: the first bytes
// (judged_answer_limit of them) are held back until the answer is known to
// be more than a refusal, which is then not shown.
RelayOutcome relay_judged(const port::Socket& s, std::string_view query,
                          std::chrono::milliseconds idle = limits::idle_timeout);

} // namespace whois
