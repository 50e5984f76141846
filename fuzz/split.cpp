// split_server_port on any designator text.
#include "fuzz_common.h"
#include "port43/connect.h"

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
    std::string_view d = fuzz::as_text(data, size);
    whois::HostPort hp = whois::split_server_port(d);

    for (char c : hp.host) FUZZ_CHECK(c < 'A' || c > 'Z');
    FUZZ_CHECK(hp.host.size() <= d.size());
    if (hp.port) {
        FUZZ_CHECK(!hp.port->empty());
        // The port text is the tail of the designator, after a colon.
        FUZZ_CHECK(hp.port->size() < d.size());
        FUZZ_CHECK(d.substr(d.size() - hp.port->size()) == *hp.port);
        FUZZ_CHECK(d[d.size() - hp.port->size() - 1] == ':');
    }
    // Splitting again what was split off gives the same host.
    if (hp.host.find(':') == std::string::npos && hp.host.find('[') == std::string::npos)
        FUZZ_CHECK(whois::split_server_port(hp.host).host == hp.host);
    return 0;
}
