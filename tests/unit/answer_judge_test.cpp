/*
 * Checks judge_answer against whole answers from a table, and retry_hint against single sentences.
 * Each JudgeRow pairs an answer with the verdict expected and the line the judgement should name.
 * ROW_TEST runs the body once per row and names each run after the row's name field. The rows
 * cover refusals, rate limits, notices that still leave a record, an empty answer and one longer
 * than judged_answer_limit.
 */
#include <gtest/gtest.h>

#include <string>

#include "port43/answer_judge.h"
#include "rows.h"

namespace {

using whois::AnswerVerdict;

// One case. The answer is a std::string so that a row can be built at run time, as the last row is
// by appending judged_answer_limit bytes.
struct JudgeRow {
    const char* name;
    std::string answer;
    AnswerVerdict verdict;
    const char* line; // the line named in the message, when not a record
};

// Built on the first call and kept for the program's life, so the reference handed to ROW_TEST
// stays valid while its rows run.
const std::vector<JudgeRow>& judge_rows() {
    static const std::vector<JudgeRow> rows{
        {"TLD no longer served", "TLD is not supported.\r\n", AnswerVerdict::refusal,
         "TLD is not supported."},
        {"client refused, no line end", "Requests of this client are not permitted. Use the web.",
         AnswerVerdict::refusal, "Requests of this client are not permitted. Use the web."},
        {"port 43 switched off, after comments",
         "% Registry\n%\nThis service is no longer available. Please use RDAP.\n", AnswerVerdict::refusal,
         "This service is no longer available. Please use RDAP."},
        {"limit in capitals", "QUERY LIMIT EXCEEDED - SEE THE WEB SITE\n", AnswerVerdict::rate_limit,
         "QUERY LIMIT EXCEEDED - SEE THE WEB SITE"},
        {"server named before the phrase", "whois.example: 1 query a second, try again later\r\n",
         AnswerVerdict::rate_limit, "whois.example: 1 query a second, try again later"},
        {"quota, with comments and no match",
         "%% Server\n%%\n%% Too many requests...\n%%\n\n%% No entries found.\n", AnswerVerdict::rate_limit,
         "%% Too many requests..."},
        {"quota said in two words apart", "    The quota for 192.0.2.1 has been\n    exceeded.\n",
         AnswerVerdict::record, ""},
        {"notice inside a record",
         "Domain Name: EXAMPLE.TEST\nRegistrar: Example\n% Query rate limit exceeded.\n",
         AnswerVerdict::record, ""},
        {"reduced answer is still an answer",
         "% Query rate limit exceeded. Reduced information.\n% No match\n", AnswerVerdict::record, ""},
        {"terms that permit", "% Use is only permitted as described.\n% No match for X\n",
         AnswerVerdict::record, ""},
        {"times are no fields", "Error for X.\nquota has been exceeded\nLookup made at 20:30:08\n",
         AnswerVerdict::rate_limit, "quota has been exceeded"},
        {"refusal outweighs a rate limit", "Try again later.\nTLD is not supported.\n",
         AnswerVerdict::refusal, "TLD is not supported."},
        {"empty answer", "", AnswerVerdict::record, ""},
        {"too long to be a notice", "TLD is not supported.\n" + std::string(whois::judged_answer_limit, 'x'),
         AnswerVerdict::record, ""},
    };
    return rows;
}

// Both the verdict and the named line must match. Every row expecting a record gives an empty
// line.
ROW_TEST(AnswerJudge, WholeAnswers, judge_rows(), [](const JudgeRow& r) { return r.name; }) {
    whois::AnswerJudgement j = whois::judge_answer(row.answer);
    EXPECT_EQ(j.verdict, row.verdict);
    EXPECT_EQ(j.line, row.line);
}

// The hint takes the first count and unit named and writes the unit in lower case. When the only
// number is a clock time, as in the last sentence, the hint is just "later".
TEST(AnswerJudge, RetryHintTakesTheFirstTimeNamed) {
    EXPECT_EQ(whois::retry_hint("quota exceeded; replenished in 50 seconds.\n"), "after 50 seconds");
    EXPECT_EQ(whois::retry_hint("1 request per second allowed, try again in 2 Minutes"), "after 2 minutes");
    EXPECT_EQ(whois::retry_hint("made at 20:30:08, try again later"), "later");
}

} // namespace
