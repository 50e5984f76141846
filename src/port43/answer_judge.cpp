/*
 * Decides whether a held-back answer is a record, a refusal or a rate limit, and pulls a retry
 * time out of a rate-limited one. judge_answer walks the answer line by line, trims each line and
 * looks up its lower-cased form in the phrase table. It returns a record verdict as soon as an
 * unmatched line looks like a field. retry_hint scans the lower-cased text for a number followed
 * by a time unit.
 */
#include "answer_judge.h"

#include <array>

#include "base/text.h"

namespace whois {

namespace {

// A line that says the answer is a refusal or a rate limit: every word of
// `all` is in it (in any order, any case), and `unless` is not.
struct NoticePhrase {
    AnswerVerdict verdict;
    std::array<std::string_view, 2> all;
    std::string_view unless;
};

// Rows are tried top to bottom, and the first match wins. An empty word in `all` is skipped. For
// example, "you have exceeded your query quota" matches the "exceeded"/"quota" row. "rate limit;
// reduced information follows" fails both rows whose `unless` is "reduced information" and matches
// no other row.
constexpr NoticePhrase notice_phrases[] = {
    {AnswerVerdict::refusal, {"tld is not supported", ""}, ""},
    {AnswerVerdict::refusal, {"not permitted", ""}, ""},
    {AnswerVerdict::refusal, {"no longer available", "rdap"}, ""},
    {AnswerVerdict::refusal, {"no longer", "port 43"}, ""},
    {AnswerVerdict::refusal, {"discontinued", "rdap"}, ""},
    {AnswerVerdict::rate_limit, {"limit exceeded", ""}, "reduced information"},
    {AnswerVerdict::rate_limit, {"rate limit", ""}, "reduced information"},
    {AnswerVerdict::rate_limit, {"too many requests", ""}, ""},
    {AnswerVerdict::rate_limit, {"try again after", ""}, ""},
    {AnswerVerdict::rate_limit, {"try again later", ""}, ""},
    {AnswerVerdict::rate_limit, {"exceeded", "quota"}, ""},
    {AnswerVerdict::rate_limit, {"slow down", ""}, ""},
};

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\0'; }

std::string_view trim(std::string_view s) {
    while (!s.empty() && is_blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && is_blank(s.back())) s.remove_suffix(1);
    return s;
}

std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = ascii_lower(c);
    return out;
}

bool is_key_char(char c) {
    char l = ascii_lower(c);
    return (l >= 'a' && l <= 'z') || is_ascii_digit(c) || c == ' ' || c == '-' || c == '_' || c == '.' ||
           c == '/' || c == '(' || c == ')';
}

// "Domain Name: EXAMPLE.COM": a key of letters and the like, a colon, a
// blank and a value. Comments ("%", "#") and times ("20:30:08") are none.
bool looks_like_field(std::string_view line) {
    std::size_t colon = line.find(':');
    // The key must be 1 to 40 bytes and start with a letter, so "20:30:08" and "% a: b" both fail
    // on their first byte.
    if (colon == 0 || colon == std::string_view::npos || colon > 40) return false;
    if (ascii_lower(line[0]) < 'a' || ascii_lower(line[0]) > 'z') return false;
    for (std::size_t i = 0; i < colon; ++i)
        if (!is_key_char(line[i])) return false;
    std::string_view value = line.substr(colon + 1);
    return !value.empty() && (value[0] == ' ' || value[0] == '\t') && !trim(value).empty();
}

// The phrase a lower-cased line holds, or none.
const NoticePhrase* phrase_of(const std::string& line) {
    for (const NoticePhrase& p : notice_phrases) {
        bool all = true;
        for (std::string_view word : p.all)
            if (!word.empty() && line.find(word) == std::string::npos) all = false;
        if (all && (p.unless.empty() || line.find(p.unless) == std::string::npos)) return &p;
    }
    return nullptr;
}

} // namespace

AnswerJudgement judge_answer(std::string_view answer) {
    // An answer this long cannot have been held back, so it is a record with no line.
    if (answer.size() > judged_answer_limit) return {};
    AnswerJudgement found;
    while (!answer.empty()) {
        std::size_t end = answer.find('\n');
        std::string_view line = trim(answer.substr(0, end));
        answer.remove_prefix(end == std::string_view::npos ? answer.size() : end + 1);
        if (line.empty()) continue;
        // The phrase test runs before the field test, so "Error: rate limit exceeded" counts as a
        // notice even though it looks like a field.
        const NoticePhrase* p = phrase_of(lower(line));
        if (p == nullptr) {
            if (looks_like_field(line)) return {};
            continue;
        }
        // A refusal outweighs a rate limit said beside it.
        if (found.verdict == AnswerVerdict::record || p->verdict == AnswerVerdict::refusal)
            found = {p->verdict, std::string(line.substr(0, line.find('\0')))};
    }
    return found;
}

std::string retry_hint(std::string_view answer) {
    std::string text = lower(answer.substr(0, judged_answer_limit));
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (!is_ascii_digit(text[i]) || (i > 0 && is_ascii_digit(text[i - 1]))) continue;
        std::size_t end = i;
        while (end < text.size() && is_ascii_digit(text[end])) ++end;
        std::size_t word = end;
        while (word < text.size() && text[word] == ' ') ++word;
        // A digit run counts only when it starts the number, has at most six digits and is
        // followed by a blank, so "30s" is skipped. "Try again in 30 Minutes" gives "after 30
        // minutes", because the unit is matched as a prefix of the word.
        if (word == end || end - i > 6) continue;
        for (std::string_view unit : {"second", "minute", "hour"}) {
            if (text.compare(word, unit.size(), unit) == 0)
                return "after " + text.substr(i, end - i) + " " + std::string(unit) + "s";
        }
    }
    return "later";
}

} // namespace whois
