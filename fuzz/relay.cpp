// The whole relay: an answer of any bytes goes through do_query, and
// standard output must show each line in full without its line end (a
// trailing LF, and a CR just before it or ending a piece), in pieces of at
// most 1,999 bytes, inner CRs and NULs kept.
#include "query/relay.h"
#include "fuzz_common.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::capture_stdout();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
    if (size > fuzz::max_answer) return 0;
    std::string_view answer = fuzz::as_text(data, size);
    // Hiding stays off: a disclaimer left open would end the process, which
    // is the documented behaviour; the filter has a target of its own.
    whois::hide_discl = whois::HIDE_OFF;

    std::optional<std::string> referral;
    {
        auto [client, server] = fuzz::served(answer);
        referral = whois::do_query(client, "example.com\r\n", std::chrono::milliseconds(5000));
    }
    std::string out = fuzz::take_stdout();

    std::string expected;
    std::optional<std::string> first_referral;
    for (std::string_view piece : fuzz::pieces(answer, whois::line_buffer_size)) {
        if (!first_referral) first_referral = whois::find_referral(piece);
        if (!piece.empty() && piece.back() == '\n') piece.remove_suffix(1);
        if (!piece.empty() && piece.back() == '\r') piece.remove_suffix(1);
        expected += piece;
        expected += '\n';
    }
    FUZZ_CHECK(out == expected);
    FUZZ_CHECK(referral == first_referral);
    return 0;
}
