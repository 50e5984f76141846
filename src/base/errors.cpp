/*
 * Turns failed calls, timeouts and limits into Failure values with fixed wording; each message
 * ends in a full stop, and as_clause removes it so a failure can sit inside a longer sentence.
 */
#include "errors.h"

#include <string>

#include "port/sockets.h"

namespace whois {

std::string with_full_stop(std::string text) {
    if (text.empty() || text.back() != '.') text += '.';
    return text;
}

// The system's own text may already end in a dot, so with_full_stop adds one only when it is
// missing.
Failure system_failure(std::string_view call, Gone gone) {
    return {with_full_stop(std::string(call) + ": " + port::last_error_text()), 2, gone};
}

Failure failure_at(std::string_view where, std::string_view what) {
    return {std::string(where) + ": " + std::string(what) + ".", 2};
}

std::string as_clause(const Failure& failure) {
    // A name with no address reads the same whatever its message holds.
    if (failure.gone == Gone::not_found) return "host not found";
    std::string clause = failure.message;
    if (!clause.empty() && clause.back() == '.') clause.pop_back();
    // Only an ASCII capital is lowered, so "Connection refused." becomes "connection refused".
    if (!clause.empty() && clause.front() >= 'A' && clause.front() <= 'Z') clause.front() += 'a' - 'A';
    return clause;
}

std::string duration_text(std::chrono::milliseconds d) { return port::duration_text(d); }

std::optional<Failure> answer_cut(const port::Receiver& r) {
    // Checked in this order, so a failed read outranks a timeout, and a timeout outranks a
    // trickle.
    if (r.failed) return system_failure("read");
    if (r.timed_out)
        return Failure{"Timed out: the server sent nothing for " + duration_text(r.idle_timeout) + "."};
    if (r.too_slow) {
        std::string message = port::too_slow_text(r.speed.rule());
        message[0] = 'T'; // the same words, as a sentence of their own
        return Failure{message + "."};
    }
    return std::nullopt;
}

Failure too_many_referrals(int limit) {
    return {"Too many referrals: giving up after " + std::to_string(limit) + "."};
}

Failure cannot_convert(std::string_view name, std::string_view reason) {
    return {"Cannot convert " + std::string(name) + " to an ASCII domain name: " + std::string(reason) + "."};
}

} // namespace whois
