// The option scanner with the run's argument handling: the input is the
// command line, words separated by NUL bytes. The lookup itself is replaced
// by a stand-in that checks what the run hands over, and so are IANA and
// RDAP, so no input reaches the network or the disk cache.
#include <optional>
#include <string>
#include <vector>

#include "front/run.h"
#include "fuzz_common.h"
#include "port43/dispatch.h"
#include "port43/thin.h"
#include "route/iana.h"
#include "route/iana_cache.h"
#include "route/rdap_service.h"
#include "base/settings.h"
#include "port/options.h"
#include "port/streams.h"

namespace {
bool lookup_called = false;
}

// Replaces the port-43 steps of the library: the linker takes these
// definitions and never pulls in the real ones.
whois::Outcome whois::ask_server(const Target& t, std::string_view object, std::string_view flags) {
    (void)t;
    (void)object;
    lookup_called = true;
    // Pass-through options are "-x " or "-x value ", in order.
    if (!flags.empty()) FUZZ_CHECK(flags.size() >= 3 && flags[0] == '-' && flags.back() == ' ');
    return Answer{};
}

whois::Outcome whois::ask_thin_registry(const Target& t, std::string_view object) {
    (void)t;
    (void)object;
    lookup_called = true;
    return Answer{};
}

// The same for the RDAP bootstrap, which would otherwise fetch its files
// from the Internet. Nothing found: the run goes on to port 43.
whois::Result<std::string> whois::rdap_base(std::string_view object,
                                            const std::optional<std::string>& server) {
    (void)object;
    (void)server;
    return Failure{{}, 0, Gone::no_service};
}

whois::Result<std::optional<std::string>> whois::rdap_service(std::string_view object) {
    (void)object;
    return std::nullopt;
}

// And for IANA, which the run asks about objects no table knows, and the
// cache of its answers: IANA knows nothing, and nothing is kept.
whois::Result<whois::IanaAnswer> whois::ask_iana(std::string_view query,
                                                 std::chrono::milliseconds connect_timeout,
                                                 std::chrono::milliseconds idle) {
    (void)query;
    (void)connect_timeout;
    (void)idle;
    return whois::IanaAnswer{};
}

std::optional<whois::CachedIanaAnswer> whois::iana_cache_read(std::string_view tld, std::int64_t now) {
    (void)tld;
    (void)now;
    return std::nullopt;
}

void whois::iana_cache_write(std::string_view tld, const whois::IanaAnswer& answer, std::int64_t now) {
    (void)tld;
    (void)answer;
    (void)now;
}

std::optional<whois::IanaAnswer> whois::stale_stand_in(const CachedIanaAnswer& kept, std::string_view subject,
                                                       std::string_view error, std::int64_t now) {
    (void)kept;
    (void)subject;
    (void)error;
    (void)now;
    return std::nullopt;
}

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
    std::vector<std::string> args{"whois"};
    std::string_view in = fuzz::as_text(data, size);
    while (!in.empty() && args.size() < 64) {
        std::size_t nul = in.find('\0');
        args.emplace_back(in.substr(0, nul));
        in.remove_prefix(nul == std::string_view::npos ? in.size() : nul + 1);
    }

    // A fresh process for every run: the scanner and the settings start over.
    port::optind = 1;
    port::optreset = 1;
    port::opterr = 1;
    whois::initial_hide_state = whois::HideMode::off;
    whois::client_tag = "Tq1.0";
    whois::verbose_mode = false;
    lookup_called = false;

    int status = whois::run(args);
    FUZZ_CHECK(status == 0 || status == 2);
    FUZZ_CHECK(port::optind >= 1 && static_cast<std::size_t>(port::optind) <= args.size());
    if (status == 2) FUZZ_CHECK(!lookup_called);
    port::out_flush();
    return 0;
}
