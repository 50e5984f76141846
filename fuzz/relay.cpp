// The whole relay: an answer of any bytes goes through relay_query, and
// through relay_block in blocks whose sizes the input's first byte seeds.
// Standard output must show each line (bytes up to a LF, at most 1,999 of
// them) up to its first CR, LF or NUL, followed by a LF, and the first
// referral must be the first one a line gives.
#include <random>

#include "fuzz_common.h"
#include "port43/relay.h"
#include "base/settings.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::capture_stdout();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
    if (size < 1 || size > fuzz::max_answer) return 0;
    std::mt19937 rng(data[0]);
    std::string_view answer = fuzz::as_text(data + 1, size - 1);
    // Hiding stays off: a disclaimer left open would fail the relay, which
    // is the documented behaviour; the filter has a target of its own.
    whois::initial_hide_state = whois::HideMode::off;

    std::string expected;
    std::optional<std::string> first_referral;
    for (std::string_view piece : fuzz::pieces(answer, whois::line_buffer_size)) {
        if (!first_referral) first_referral = whois::find_referral(piece);
        expected += piece.substr(0, piece.find_first_of(std::string_view("\r\n\0", 3)));
        expected += '\n';
    }

    std::optional<std::string> referral;
    {
        auto [client, server] = fuzz::served(answer);
        whois::Result<std::optional<std::string>> relayed =
            whois::relay_query(client, "example.com\r\n", std::chrono::milliseconds(5000));
        // Only an empty answer fails: the server said nothing at all.
        FUZZ_CHECK(relayed.ok() != answer.empty());
        if (relayed.ok()) referral = *relayed;
    }
    FUZZ_CHECK(fuzz::take_stdout() == expected);
    FUZZ_CHECK(referral == first_referral);

    whois::RelayState st;
    std::string pending;
    for (std::size_t off = 0; off < answer.size();) {
        std::size_t n = std::min<std::size_t>(1 + rng() % 3000, answer.size() - off);
        pending.append(answer.substr(off, n));
        off += n;
        std::size_t used = whois::relay_block(st, pending.data(), pending.size(), false);
        FUZZ_CHECK(pending.size() - used < whois::line_buffer_size - 1); // only a line's start is left
        pending.erase(0, used);
    }
    FUZZ_CHECK(whois::relay_block(st, pending.data(), pending.size(), true) == pending.size());
    FUZZ_CHECK(fuzz::take_stdout() == expected);
    FUZZ_CHECK(st.referral == first_referral);
    return 0;
}
