// Fatal errors: a message on standard error and exit status 2. Every layer
// above the port ends a run through these, so the wording stays in one place.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>

#include "port/port.h"

namespace whois {

// Prints the message and a line feed.
[[noreturn]] void err_quit(std::string_view message);

// Prints the message, ": ", the reason of the last failed system call and
// a line feed.
[[noreturn]] void err_sys(std::string_view message);

// Prints "WHERE: WHAT." (a URL or file and what went wrong with it).
[[noreturn]] void err_quit_at(std::string_view where, std::string_view what);

// A limit in words, as the messages give it: "60 seconds", "250 milliseconds".
std::string duration_text(std::chrono::milliseconds d);

// Ends the run for an answer that stayed silent past the idle limit.
[[noreturn]] void err_idle(std::chrono::milliseconds idle);

// Ends the run for an answer that came slower than the rule allows.
[[noreturn]] void err_slow(const port::SpeedRule& rule);

// Ends the run when an answer was cut rather than closed by its server: a
// failed receive, silence past the idle limit, a trickle below the speed
// rule. Returns when the server closed it.
void check_answer_end(const port::Receiver& r);

// Ends the run for a lookup that would follow more referrals than allowed.
[[noreturn]] void err_referrals(int limit);

} // namespace whois
