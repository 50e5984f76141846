// The relay of a port-43 answer: its lines to standard output through the
// disclaimer filter, its first referral noted.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"
#include "port/sockets.h"
#include "referral.h"
#include "base/settings.h"
#include "base/bounds.h"

namespace whois {

// Size of the line buffer: a response line holds at most 1,999 bytes.
inline constexpr std::size_t line_buffer_size = 2000;

// Sees every piece of an answer as read, before the disclaimer filter, in
// place of the referral finder: a thin registry's scan for the registrar.
class LineObserver {
public:
    virtual void line(std::string_view piece) = 0;

protected:
    ~LineObserver() = default;
};

// How the relay shows an answer's lines.
enum class LineForm {
    // Up to the first CR, LF or NUL, then a line feed; an answer that ends
    // inside a disclaimer is an error (registries and registrars).
    rewritten,
    // Byte for byte, line end and all; a disclaimer left open is no error
    // (thin registries, whose answer matters only for its server line).
    exact,
};

// The state of one answer as the relay reads it.
struct RelayState {
    HideState hide = initial_hide_state; // the disclaimer filter's state
    std::optional<std::string> referral; // the first referral found (no observer)
    LineObserver* observer = nullptr;    // sees every piece instead of the referral finder
    LineForm form = LineForm::rewritten;
    // A server another road may replace, named in its messages: the first
    // bytes of its answer (judged_answer_limit of them) are held back until
    // the answer is known to be more than a refusal (then not shown: gone,
    // refused) or a rate-limit notice (shown, then a failure that says when
    // to retry). Empty: every answer is shown as it comes.
    std::string_view judged_server{};
};

// Relays the response lines that data[0, len) holds whole to standard
// output through the disclaimer filter, noting the first referral. A line
// is the bytes up to and including a line feed, at most 1,999 of them; it
// is shown up to its first CR, LF or NUL, followed by a line feed. When
// `last` is set the bytes after the last line feed form a line too.
// Returns the number of bytes used: the rest starts a line still to come.
std::size_t relay_block(RelayState& st, const char* data, std::size_t len, bool last);

// Sends the query (already ended with CR LF) and relays the answer to
// standard output through the disclaimer filter, in the state's form. Fails,
// after showing everything received, on a failed send, a failed receive, an
// answer that stays silent past the idle limit or too slow, and a rewritten
// answer that ends inside a disclaimer; gone (silent) when the server closed
// or reset the connection before its first byte.
Result<void> relay_answer(const port::Socket& s, std::string_view query, RelayState& st,
                          std::chrono::milliseconds idle = limits::idle_timeout);

// relay_answer for a registry or registrar: the first referral of the
// answer, if any.
Result<std::optional<std::string>> relay_query(const port::Socket& s, std::string_view query,
                                               std::chrono::milliseconds idle = limits::idle_timeout);

} // namespace whois
