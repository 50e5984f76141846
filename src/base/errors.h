// The wording of failures, in one place. Each function makes a Failure that
// a step returns; only the run writes it (see result.h).
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "port/sockets.h"
#include "result.h"

namespace whois {

// The text with a full stop at its end, unless it has one already (a
// system's own wording sometimes does).
std::string with_full_stop(std::string text);

// "CALL: REASON." with the reason of the last failed system call.
Failure system_failure(std::string_view call, Gone gone = Gone::no);

// "WHERE: WHAT." (a URL or file and what went wrong with it).
Failure failure_at(std::string_view where, std::string_view what);

// A failure as a clause of a longer message: "connect: Connection
// refused", "host not found".
std::string as_clause(const Failure& failure);

// A limit in words, as the messages give it: "60 seconds", "250 milliseconds".
std::string duration_text(std::chrono::milliseconds d);

// Why an answer was cut rather than closed by its server: a failed
// receive, silence past the idle limit, a trickle below the speed rule.
// Nothing when the server closed it.
std::optional<Failure> answer_cut(const port::Receiver& r);

// A lookup that would follow more referrals than allowed.
Failure too_many_referrals(int limit);

// A name that has no ASCII form, and why.
Failure cannot_convert(std::string_view name, std::string_view reason);

} // namespace whois
