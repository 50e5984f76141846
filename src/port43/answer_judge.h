// Short answers that are no record: a server that refuses the query (it
// no longer serves the TLD, or this client) or one that limits its rate.
// The relay holds back the first bytes of an answer to tell these apart.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace whois {

// The most of an answer held back before any of it is shown; an answer
// longer than this is a record, whatever it says.
inline constexpr std::size_t judged_answer_limit = 2048;

// What a whole answer, short enough to be held back, comes to.
enum class AnswerVerdict {
    record,     // an answer to show as it is
    refusal,    // the server does not serve this query: another road may
    rate_limit, // the server asks the client to slow down
};

struct AnswerJudgement {
    AnswerVerdict verdict = AnswerVerdict::record;
    std::string line; // the line that says so, trimmed, for the message
};

// Judges a whole answer. A phrase of a refusal or a rate limit counts only
// when no line of the answer looks like a field of a record ("Domain Name:
// X"): a notice inside a record changes nothing.
AnswerJudgement judge_answer(std::string_view answer);

// When a rate-limited answer says to retry: "after 50 seconds" for the
// first "N seconds" (or minutes) it names, else "later".
std::string retry_hint(std::string_view answer);

} // namespace whois
