// The thin-registry scan over an answer of any bytes; the first byte picks
// the dialect. The registry's answer must be shown byte for byte, and the
// registrar's server must be what a model of the scan finds.
#include "query/thin.h"
#include "fuzz_common.h"
#include "query/settings.h"

namespace {

struct dialect {
    std::string_view record_start, server_line;
    std::size_t colon;          // the value follows this colon of the line (1st or 2nd)
    std::string_view value_end; // bytes that end the value
};

constexpr dialect equals_sign{"   Domain Name:", "   Whois Server:", 1, std::string_view("\n\r \0", 4)};
constexpr dialect full{"Registrant Name:SEE SPONSORING REGISTRAR", "Registrant Street1:Whois Server:", 2,
                       std::string_view("\n\r\0", 3)};

std::optional<std::string> model(const dialect& d, std::string_view answer) {
    int state = 0;
    for (std::string_view line : fuzz::pieces(answer, 2000)) {
        line = line.substr(0, line.find('\0')); // the line is text up to a NUL
        if (state == 0 && fuzz::starts_with(line, d.record_start)) state = 1;
        if (state == 1 && fuzz::starts_with(line, d.server_line)) {
            std::size_t at = line.find(':');
            if (d.colon == 2) at = line.find(':', at + 1);
            std::string_view v = line.substr(at + 1);
            v.remove_prefix(std::min(v.find_first_not_of(' '), v.size()));
            return std::string(v.substr(0, v.find_first_of(d.value_end)));
        }
    }
    return std::nullopt;
}

std::string cut_at_nul(const std::string& s) { return s.substr(0, s.find('\0')); }

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::capture_stdout();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
    if (size == 0 || size > fuzz::max_answer) return 0;
    bool pir = data[0] & 1;
    std::string_view answer = fuzz::as_text(data + 1, size - 1);
    whois::hide_discl = whois::HIDE_OFF;

    std::optional<std::string> server;
    {
        auto [client, registry] = fuzz::served(answer);
        server = pir ? whois::query_pir(client, "example.org") : whois::query_crsnic(client, "example.com");
    }
    std::string out = fuzz::take_stdout();

    FUZZ_CHECK(out == answer);
    std::optional<std::string> expected = model(pir ? full : equals_sign, answer);
    FUZZ_CHECK(server.has_value() == expected.has_value());
    if (server) FUZZ_CHECK(cut_at_nul(*server) == *expected);
    return 0;
}
