#include "relay.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "answer_judge.h"
#include "base/errors.h"
#include "hide.h"
#include "time_limits.h"
#include "base/text.h"
#include "hide.h"
#include "port/line_ends.h"

namespace whois {

namespace {

// The longest piece of a line that the relay takes at a time.
constexpr std::size_t max_piece = line_buffer_size - 1;

constexpr bool is_special(char c) { return c == '\n' || c == '\r' || c == '\0'; }

// Finds the special bytes of a block 64 at a time, each 64 bytes once, as
// the relay walks forward through it.
struct SpecialScan {
    const char* data;
    std::size_t len;
    std::size_t base = SIZE_MAX; // start of the 64 bytes that bits covers
    std::uint64_t bits = 0;

    // The first special byte at or after pos, or len.
    std::size_t next(std::size_t pos) {
        if (pos >= len) return len;
        std::size_t chunk = pos & ~std::size_t{63};
        if (chunk != base) load(chunk);
        std::uint64_t m = bits & (~std::uint64_t{0} << (pos - chunk));
        for (;;) {
            while (m == 0) {
                if (base + 64 >= len) return len;
                load(base + 64);
                m = bits;
            }
            std::size_t at = base + static_cast<std::size_t>(std::countr_zero(m));
            if (is_special(data[at])) return at;
            m &= m - 1;
        }
    }

    void load(std::size_t chunk) {
        base = chunk;
        bits = port::line_end_candidates(data + chunk, std::min<std::size_t>(64, len - chunk));
    }
};

// One piece of a line: tested for a referral, offered to the filter and
// shown up to `shown` bytes.
void relay_piece(RelayState& st, std::string_view piece, std::size_t shown) {
    // Only lines that begin like a referral marker are parsed.
    if (!st.referral && may_be_referral(piece)) {
        if (std::optional<std::string> r = find_referral(piece)) st.referral = std::move(r);
    }
    if (hide_line(st.hide, piece) != 0) return;
    port::out_line(piece.substr(0, shown));
}

// Room for one block and the start of a line carried over from the last.
constexpr std::size_t block_size = std::size_t{128} * 1024;
char block[block_size + max_piece];

} // namespace

std::size_t relay_block(RelayState& st, const char* data, std::size_t len, bool last) {
    SpecialScan scan{data, len};
    std::size_t start = 0;
    while (start < len) {
        std::size_t limit = std::min(start + max_piece, len);
        // The line is shown up to its first special byte; its piece ends
        // after the first LF, or at the limit.
        std::size_t s = scan.next(start);
        std::size_t shown = s;
        std::size_t end = SIZE_MAX;
        if (s < limit && data[s] == '\n') {
            end = s + 1;
        } else if (s + 1 < limit && data[s] == '\r' && data[s + 1] == '\n') {
            end = s + 2; // CR LF, the common case
        } else {
            for (; s < limit; s = scan.next(s + 1)) {
                if (data[s] == '\n') {
                    end = s + 1;
                    break;
                }
            }
            if (end == SIZE_MAX) {
                if (limit - start < max_piece && !last) break; // the line goes on in the next block
                end = limit;
            }
            shown = std::min(shown, end);
        }
        relay_piece(st, std::string_view(data + start, end - start), shown - start);
        start = end;
    }
    return start;
}

namespace {

// An answer of the held-back size that ended: gone when nothing came or it
// is a refusal; what else it is, when it is to be shown.
RelayOutcome judge_held(const port::Receiver& r, std::string_view held, bool send_failed) {
    if (held.empty() && !r.timed_out && !r.too_slow) {
        bool reset = r.failed || send_failed;
        return {RelayEnd::gone,
                {},
                reset ? ": the connection was reset before any answer"
                      : ": the connection closed before any answer"};
    }
    AnswerJudgement j = judge_answer(held);
    if (j.verdict == AnswerVerdict::refusal) {
        std::string_view words = j.line; // the message ends with a full stop of its own
        while (!words.empty() && words.back() == '.') words.remove_suffix(1);
        return {RelayEnd::gone, {}, " answered only: " + std::string(words)};
    }
    if (j.verdict == AnswerVerdict::rate_limit) return {RelayEnd::rate_limited, {}, retry_hint(held)};
    return {};
}

RelayOutcome relay_answer(const port::Socket& s, std::string_view query, bool judge,
                          std::chrono::milliseconds idle) {
    RelayState st;

    // A server may answer and close before it has taken the whole query:
    // what it sent is still shown before the failed send is reported.
    std::optional<std::string> send_error;
    if (port::sock_write(s, query.data(), query.size()) < 0) send_error = port::last_error_text();

    port::Receiver receiver(s, idle, low_speed_rule());
    RelayOutcome outcome;
    std::size_t have = 0;
    for (;;) {
        // While judging, no more than the held-back size and one byte.
        std::size_t room = judge ? judged_answer_limit + 1 - have : block_size;
        std::size_t n = port::sock_read(receiver, block + have, room);
        have += n;
        if (judge && n != 0 && have <= judged_answer_limit) continue;
        if (judge && n == 0) {
            outcome = judge_held(receiver, std::string_view(block, have), send_error.has_value());
            if (outcome.end == RelayEnd::gone) return outcome;
        }
        judge = false;
        std::size_t used = relay_block(st, block, have, n == 0);
        if (n == 0) break;
        std::memmove(block, block + used, have - used);
        have -= used;
    }

    if (send_error) err_quit("write: " + *send_error);
    check_answer_end(receiver);
    if (hide_is_inside(st.hide))
        err_quit("Catastrophic error: disclaimer text has been changed.\nPlease upgrade this program.\n");
    outcome.referral = std::move(st.referral);
    return outcome;
}

} // namespace

std::optional<std::string> relay_query(const port::Socket& s, std::string_view query,
                                       std::chrono::milliseconds idle) {
    return relay_answer(s, query, false, idle).referral;
}

RelayOutcome relay_judged(const port::Socket& s, std::string_view query, std::chrono::milliseconds idle) {
    return relay_answer(s, query, true, idle);
}

} // namespace whois
