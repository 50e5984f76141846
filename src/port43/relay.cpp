#include "relay.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "answer_judge.h"
#include "base/errors.h"
#include "base/text.h"
#include "port/line_ends.h"
#include "base/transcript.h"
#include "base/time_limits.h"
#include "port/streams.h"
#include "port/sockets.h"
#include "hide.h"
#include "base/hide_state.h"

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

// One piece of a line: watched (for a referral, unless an observer takes
// it), offered to the filter and shown in the state's form, rewritten up to
// `shown` bytes.
void relay_piece(RelayState& st, std::string_view piece, std::size_t shown) {
    if (st.observer != nullptr) {
        st.observer->line(piece);
    } else if (!st.referral && may_be_referral(piece)) {
        // Only lines that begin like a referral marker are parsed.
        if (std::optional<std::string> r = find_referral(piece)) st.referral = std::move(r);
    }
    if (hide_line(st.hide, piece) || transcript_on()) return; // --json keeps the bytes instead
    if (st.form == LineForm::exact) {
        port::out_write(piece);
    } else {
        port::out_line(piece.substr(0, shown));
    }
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

// A judged answer that ended within the held-back size: a refusal is not
// shown and makes the server gone; a rate-limit notice is shown, and its
// failure follows once the answer is relayed.
std::optional<Failure> judge_whole_answer(std::string_view server, std::string_view held, bool& show) {
    AnswerJudgement j = judge_answer(held);
    show = j.verdict != AnswerVerdict::refusal;
    if (j.verdict == AnswerVerdict::record) return std::nullopt;
    if (j.verdict == AnswerVerdict::rate_limit)
        return Failure{std::string(server) + ": the server limits how often it may be asked; retry " +
                       retry_hint(held) + "."};
    std::string_view words = j.line; // the message ends with a full stop of its own
    while (!words.empty() && words.back() == '.') words.remove_suffix(1);
    return Failure{std::string(server) + " answered only: " + std::string(words) + ".", 2, Gone::refused};
}

} // namespace

Result<void> relay_answer(const port::Socket& s, std::string_view query, RelayState& st,
                          std::chrono::milliseconds idle) {
    // A server may answer and close before it has taken the whole query:
    // what it sent is still shown before the failed send is reported.
    std::optional<Failure> send_failed;
    if (port::sock_write(s, query.data(), query.size()) < 0) send_failed = system_failure("write");

    port::Receiver receiver(s, idle, low_speed_rule());
    bool judging = !st.judged_server.empty();
    std::optional<Failure> judged;
    std::size_t have = 0;
    std::size_t received = 0;
    for (;;) {
        // While judging, no more than the held-back size and one byte.
        std::size_t room = judging ? judged_answer_limit + 1 - have : block_size;
        std::size_t n = port::sock_read(receiver, block + have, room);
        have += n;
        received += n;
        if (judging && n != 0 && have <= judged_answer_limit) continue;
        bool show = true;
        if (judging && n == 0 && received != 0)
            judged = judge_whole_answer(st.judged_server, std::string_view(block, have), show);
        if (!show) return *judged;
        judging = false;
        std::size_t used = relay_block(st, block, have, n == 0);
        if (n == 0) break;
        std::memmove(block, block + used, have - used);
        have -= used;
    }

    std::optional<Failure> failed = send_failed ? send_failed : answer_cut(receiver);
    if (received == 0 && !receiver.timed_out && !receiver.too_slow) {
        // Not a byte: the server is as good as not there.
        Failure silent = failed.value_or(Failure{{}, 0});
        silent.gone = Gone::silent;
        return silent;
    }
    if (failed) return *failed;
    if (st.form == LineForm::rewritten && st.hide.is_inside())
        return Failure{
            "Catastrophic error: disclaimer text has been changed.\nPlease upgrade this program.\n"};
    if (judged) return *judged;
    return {};
}

Result<std::optional<std::string>> relay_query(const port::Socket& s, std::string_view query,
                                               std::chrono::milliseconds idle) {
    RelayState st;
    Result<void> relayed = relay_answer(s, query, st, idle);
    if (!relayed) return relayed.failure();
    return std::move(st.referral);
}

} // namespace whois
