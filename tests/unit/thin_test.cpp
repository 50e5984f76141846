#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "query/thin.h"

#include "posix_sockets.h"

namespace {

using whois::thin_dialect;

struct Case {
    const char* what;
    std::vector<std::string> lines;
    std::optional<std::string> server;
};

std::optional<std::string> scan(const thin_dialect& d, const std::vector<std::string>& lines) {
    whois::thin_scan s;
    for (const std::string& line : lines) whois::thin_scan_line(s, d, line);
    return s.server;
}

TEST(ThinScan, EqualsSignDialect) {
    using namespace std::string_literals;
    const Case cases[] = {
        {"plain",
         {"   Domain Name: EXAMPLE.COM\r\n", "   Registrar: R\r\n", "   Whois Server: whois.r.example\r\n"},
         "whois.r.example"},
        {"stops at a blank",
         {"   Domain Name: X\n", "   Whois Server:   whois.r.example trailing\n"},
         "whois.r.example"},
        {"first server line counts",
         {"   Domain Name: X\n", "   Whois Server: one.example\n", "   Whois Server: two.example\n"},
         "one.example"},
        {"server line before the record",
         {"   Whois Server: early.example\n", "   Domain Name: X\n"},
         std::nullopt},
        {"no record", {"No match for \"X\".\n"}, std::nullopt},
        {"markers are case-sensitive and anchored",
         {"   Domain Name: X\n", "   whois Server: a\n", "  Whois Server: b\n", "Whois Server: c\n"},
         std::nullopt},
        {"tab is kept", {"   Domain Name: X\n", "   Whois Server:\twhois.r.example\n"}, "\twhois.r.example"},
        {"empty value", {"   Domain Name: X\n", "   Whois Server:   \r\n"}, ""},
        {"last line without line end",
         {"   Domain Name: X\n", "   Whois Server: last.example"},
         "last.example"},
        {"value ends at a NUL", {"   Domain Name: X\n", "   Whois Server: a.example\0b\n"s}, "a.example"},
        {"colon inside the value", {"   Domain Name: X\n", "   Whois Server: host:4343\n"}, "host:4343"},
        {"FULL markers do nothing",
         {"Registrant Name:SEE SPONSORING REGISTRAR\n", "Registrant Street1:Whois Server:x\n"},
         std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(scan(whois::crsnic_dialect, c.lines), c.server) << c.what;
}

TEST(ThinScan, FullDialect) {
    const Case cases[] = {
        {"plain",
         {"Domain ID:D1-LROR\r\n", "Registrant Name:SEE SPONSORING REGISTRAR\r\n",
          "Registrant Street1:Whois Server:whois.r.example\r\n"},
         "whois.r.example"},
        {"inner and trailing blanks stay",
         {"Registrant Name:SEE SPONSORING REGISTRAR\n", "Registrant Street1:Whois Server:  a b  \n"},
         "a b  "},
        {"stops at a carriage return",
         {"Registrant Name:SEE SPONSORING REGISTRAR\n", "Registrant Street1:Whois Server:a\rb\n"},
         "a"},
        {"after the second colon",
         {"Registrant Name:SEE SPONSORING REGISTRAR\n", "Registrant Street1:Whois Server:host:43\n"},
         "host:43"},
        {"server line before the record",
         {"Registrant Street1:Whois Server:x\n", "Registrant Name:SEE SPONSORING REGISTRAR\n"},
         std::nullopt},
        {"equals markers do nothing", {"   Domain Name: X\n", "   Whois Server: x\n"}, std::nullopt},
        {"a near miss of the record marker",
         {"Registrant Name:SEE SPONSORING REGISTRA\n", "Registrant Street1:Whois Server:x\n"},
         std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(scan(whois::pir_dialect, c.lines), c.server) << c.what;
}

#ifndef _WIN32
TEST(ThinLookupDeathTest, SilentRegistryEndsTheRun) {
    using namespace std::chrono_literals;
    auto [ours, theirs] = test_sockets::socket_pair();
    EXPECT_EXIT(whois::query_crsnic(ours, "x", 200ms), testing::ExitedWithCode(2),
                "^Timed out: the server sent nothing for 200 milliseconds\\.\n$");
}
#endif

} // namespace
