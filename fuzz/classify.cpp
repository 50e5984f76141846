// The classifier on any bytes: normalize_domain, then choose_server, as the
// run calls them, plus the number parsers the classifier is built from.
#include <string>

#include "fuzz_common.h"
#include "selection/classifier.h"
#include "selection/designator.h"

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
    std::string_view in = fuzz::as_text(data, size);

    std::string object = whois::normalize_domain(in);
    FUZZ_CHECK(fuzz::starts_with(in, object));
    if (!object.empty()) {
        char last = object.back();
        FUZZ_CHECK(last != '.' && last != ' ' && last != '\t');
    }
    FUZZ_CHECK(whois::normalize_domain(object) == object);

    std::string_view d = whois::choose_server(object);
    // A designator is static data: never a view into the object.
    FUZZ_CHECK(d.empty() || d.data() + d.size() <= object.data() ||
               d.data() >= object.data() + object.size() + 1);
    FUZZ_CHECK(whois::choose_server(object) == d);
    if (whois::is_host_designator(d)) {
        for (char c : d) FUZZ_CHECK(c > ' ' && c < 0x7f);
    }

    (void)whois::parse_ipv4_loose(in);
    (void)whois::parse_asn_dotted(in);
    std::size_t half = in.size() / 2;
    (void)whois::domain_has_suffix(in.substr(0, half), in.substr(half));
    return 0;
}
