// Both tunnel converters on any text: the result is "0.0.0.0" or a dotted
// quad of four numbers from 0 to 255, never longer than 15 characters.
#include <string>

#include "fuzz_common.h"
#include "selection/designator.h"
#include "selection/tunnel.h"

namespace {

void check_quad(const std::string& q) {
    FUZZ_CHECK(q.size() >= 7 && q.size() <= 15);
    std::size_t pos = 0;
    for (int part = 0; part < 4; ++part) {
        std::size_t start = pos;
        unsigned value = 0;
        while (pos < q.size() && whois::is_ascii_digit(q[pos]))
            value = value * 10 + static_cast<unsigned>(q[pos++] - '0');
        FUZZ_CHECK(pos > start && pos - start <= 3 && value <= 255);
        FUZZ_CHECK(pos - start == 1 || q[start] != '0'); // "%d" writes no leading zero
        if (part < 3) FUZZ_CHECK(pos < q.size() && q[pos++] == '.');
    }
    FUZZ_CHECK(pos == q.size());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
    std::string_view in = fuzz::as_text(data, size);
    std::string a = whois::convert_6to4(in);
    check_quad(a);
    if (!fuzz::starts_with(in, "2002:")) FUZZ_CHECK(a == "0.0.0.0");
    std::string b = whois::convert_teredo(in);
    check_quad(b);
    if (!fuzz::starts_with(in, "2001:")) FUZZ_CHECK(b == "0.0.0.0");
    return 0;
}
