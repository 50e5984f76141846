// Referral detection on one response line: what it finds is text from
// the line that names a host.
#include "fuzz_common.h"
#include "port43/referral.h"

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
    std::string_view line = fuzz::as_text(data, size);
    std::optional<std::string> r = whois::find_referral(line);
    const whois::ServerLineForm* form = whois::server_line_form_of(whois::FormFamily::referral, line);
    // The relay's first-byte test rules out no line of a referral form.
    if (form != nullptr) FUZZ_CHECK(whois::may_be_referral(line));
    if (!r) return 0;

    FUZZ_CHECK(form != nullptr && fuzz::starts_with(line, form->marker));
    bool referto = form->marker == "% referto:";
    // A referral names a host: not empty, no control bytes, no blanks.
    FUZZ_CHECK(!r->empty() && whois::names_a_host(*r));
    for (char c : *r) FUZZ_CHECK(static_cast<unsigned char>(c) > ' ' && c != '\x7f');
    // Nor a C1 control in UTF-8 (C2 80 to C2 9F).
    for (std::size_t i = 0; i + 1 < r->size(); ++i)
        FUZZ_CHECK(!((*r)[i] == '\xc2' && static_cast<unsigned char>((*r)[i + 1]) <= 0x9f &&
                     static_cast<unsigned char>((*r)[i + 1]) >= 0x80));
    if (referto) {
        // host:port, each a run of 1 to 255 and 1 to 15 non-blank bytes; a
        // host with a colon in it (a bare IPv6 address) gets brackets
        bool bracketed = r->front() == '[';
        FUZZ_CHECK(r->size() >= 3 && r->size() <= 255 + (bracketed ? 2 : 0) + 1 + 15);
        FUZZ_CHECK(r->find(':', 1) != std::string::npos);
        FUZZ_CHECK(r->find_first_of(" \t\v\f") == std::string::npos);
    } else {
        FUZZ_CHECK(r->find('/') == std::string::npos);
        FUZZ_CHECK(line.find(*r) != std::string_view::npos);
    }
    return 0;
}
