/*
 * Tests for reading thin registry answers. `scan` feeds each line of a case, in order, to
 * `thin_scan_line`, which keeps its state in one `ThinScan` across the lines. The test then reads
 * the server that the scan settled on. Two dialects are checked: an indented "Domain Name:" style
 * and a flush-left style. `registrar_host` is tested alone on raw server-line values, and
 * `query_equals` is tested against a peer that never answers.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "port43/thin.h"

#include "posix_sockets.h"

namespace {

using whois::ThinDialect;

// `what` names the case in failure output. `server` is the host the scan should end with, and
// `std::nullopt` means no registrar step at all.
struct Case {
    const char* what;
    std::vector<std::string> lines;
    std::optional<std::string> server;
};

// A single `ThinScan` lives across all the lines, so a record marker seen on one line lets a
// server line later on count. This is why the "server line before the record" cases expect
// nothing.
std::optional<std::string> scan(const ThinDialect& d, const std::vector<std::string>& lines) {
    whois::ThinScan s;
    for (const std::string& line : lines) whois::thin_scan_line(s, d, line);
    return s.server;
}

// In this dialect the markers carry three leading spaces and are matched exactly. The first server
// line of either kind decides the result, even when its value is empty. A value is cut at a blank,
// CR, NUL or the end of the line.
TEST(ThinScan, EqualsSignDialect) {
    using namespace std::string_literals;
    // The NUL case uses the `s` literal so that the embedded `\0` and the text after it reach the
    // scanner. A plain `const char*` would stop at the NUL and leave nothing to test.
    const Case cases[] = {
        {"today's answer",
         {"   Domain Name: EXAMPLE.COM\r\n", "   Registry Domain ID: 1_DOMAIN_COM-VRSN\r\n",
          "   Registrar WHOIS Server: whois.r.example\r\n", "   Registrar URL: http://www.r.example\r\n"},
         "whois.r.example"},
        {"the answer of before",
         {"   Domain Name: EXAMPLE.COM\r\n", "   Registrar: R\r\n", "   Whois Server: whois.r.example\r\n"},
         "whois.r.example"},
        {"stops at a blank",
         {"   Domain Name: X\n", "   Whois Server:   whois.r.example trailing\n"},
         "whois.r.example"},
        {"first server line counts, of either kind",
         {"   Domain Name: X\n", "   Registrar WHOIS Server: one.example\n",
          "   Whois Server: two.example\n"},
         "one.example"},
        {"server line before the record",
         {"   Registrar WHOIS Server: early.example\n", "   Domain Name: X\n"},
         std::nullopt},
        {"no record", {"No match for \"X\".\n"}, std::nullopt},
        {"markers are case-sensitive and anchored",
         {"   Domain Name: X\n", "   whois Server: a.example\n", "  Whois Server: b.example\n",
          "Registrar WHOIS Server: c.example\n"},
         std::nullopt},
        {"empty value: no registrar step, and the first line still counts",
         {"   Domain Name: X\n", "   Registrar WHOIS Server:\r\n", "   Whois Server: later.example\n"},
         std::nullopt},
        {"URL value",
         {"   Domain Name: X\n", "   Registrar WHOIS Server: http://whois.r.example/\r\n"},
         "whois.r.example"},
        {"last line without line end",
         {"   Domain Name: X\n", "   Whois Server: last.example"},
         "last.example"},
        {"value ends at a NUL", {"   Domain Name: X\n", "   Whois Server: a.example\0b\n"s}, "a.example"},
        {"FULL markers do nothing",
         {"Domain Name:X\n", "Registrar WHOIS Server: x.example\n", "WHOIS Server: y.example\n"},
         std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(scan(whois::equals_dialect, c.lines), c.server) << c.what;
}

// In this dialect the older answer has no "WHOIS Server" line of its own. "Registrant Name:SEE
// SPONSORING REGISTRAR" counts as the record marker, and the server is read out of the "Registrant
// Street1:Whois Server:" value. A marker missing one letter, or a lower-case "name", leaves the
// scan empty.
TEST(ThinScan, FullDialect) {
    const Case cases[] = {
        {"today's answer, WHOIS Server line",
         {"Domain Name:EXAMPLE.ORG\r\n", "Domain ID: D1-LROR\r\n", "WHOIS Server: whois.r.example \r\n"},
         "whois.r.example"},
        {"today's answer, Registrar WHOIS Server line",
         {"Domain Name: EXAMPLE.ORG\r\n", "Registrar WHOIS Server: whois.r.example\r\n"},
         "whois.r.example"},
        {"today's empty value: no registrar step",
         {"Domain Name:EXAMPLE.ORG\r\n", "WHOIS Server: \r\n", "Referral URL: \r\n"},
         std::nullopt},
        {"the answer of before",
         {"Domain ID:D1-LROR\r\n", "Registrant Name:SEE SPONSORING REGISTRAR\r\n",
          "Registrant Street1:Whois Server:whois.r.example\r\n"},
         "whois.r.example"},
        {"a value with inner blanks names no host",
         {"Domain Name:X\n", "WHOIS Server: Example ccTLD Registry\n"},
         std::nullopt},
        {"stops at a carriage return",
         {"Registrant Name:SEE SPONSORING REGISTRAR\n", "Registrant Street1:Whois Server:a.example\rb\n"},
         "a.example"},
        {"server line before the record",
         {"WHOIS Server: x.example\n", "Registrant Street1:Whois Server:x.example\n", "Domain Name:X\n"},
         std::nullopt},
        {"equals markers do nothing",
         {"   Domain Name: X\n", "   Whois Server: x.example\n", "   Registrar WHOIS Server: x.example\n"},
         std::nullopt},
        {"a near miss of the record marker",
         {"Registrant Name:SEE SPONSORING REGISTRA\n", "Domain name:X\n",
          "Registrant Street1:Whois Server:x.example\n"},
         std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(scan(whois::full_dialect, c.lines), c.server) << c.what;
}

// What a server line's value leads to: the registrar's host, or no
// registrar step at all.
TEST(ThinScan, RegistrarHost) {
    // `value` is the raw text after a server line's marker. `host` is what `registrar_host` should
    // return, and `std::nullopt` means the value names no server.
    const struct {
        std::string_view value;
        std::optional<std::string> host;
    } cases[] = {
        {"whois.r.example", "whois.r.example"},
        {"WHOIS.R.EXAMPLE", "WHOIS.R.EXAMPLE"}, // used as written
        {"who.r.example/", "who.r.example"},
        {"whois.r.example.", "whois.r.example"},
        {"http://whois.r.example/", "whois.r.example"},
        {"https://whois.r.example:8443/lookup?q=1", "whois.r.example"},
        {"whois://whois.r.example", "whois.r.example"},
        {"192.0.2.7", "192.0.2.7"},
        {"whois_1.r-2.example", "whois_1.r-2.example"},
        {"", std::nullopt},
        {"not defined", std::nullopt},
        {"N/A", std::nullopt},
        {"localhost", std::nullopt}, // one label: a word, not a server
        {"@ Registry", std::nullopt},
        {"\twhois.r.example", std::nullopt},
        {"whois.r.example:4343", std::nullopt},
        {"whois..r.example", std::nullopt},
        {"http://", std::nullopt},
        {"x y://whois.r.example", std::nullopt},
        {"[2001:db8::1]", std::nullopt},
        {"whois.r\xe2\x80\xae.example", std::nullopt}, // U+202E: no host, invisible or not
    };
    // Per the rows, case is kept as written. A URL scheme, path, query or port is stripped, but a
    // bare "host:port" is rejected. So are a single label, an empty label, a leading tab, inner
    // blanks and a bracketed IPv6 literal.
    for (const auto& c : cases) EXPECT_EQ(whois::registrar_host(c.value), c.host) << c.value;
}

#ifndef _WIN32
// This test is compiled only where `_WIN32` is undefined. `theirs` stays in scope and never
// writes, so `query_equals` waits the full 200 ms. It must then fail with status 2 and the message
// about a silent server.
TEST(ThinLookup, SilentRegistryFails) {
    using namespace std::chrono_literals;
    auto [ours, theirs] = test_sockets::socket_pair();
    whois::Result<std::optional<std::string>> r = whois::query_equals(ours, "x", 200ms);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.failure().message, "Timed out: the server sent nothing for 200 milliseconds.");
    EXPECT_EQ(r.failure().status, 2);
}
#endif

} // namespace
