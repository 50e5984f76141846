/*
 * Tests the IANA fallback: IanaRecordReader takes an IANA answer one line at a time, yields an
 * IanaAnswer whose verdict is a server, no server or unknown, and says whether the text was a
 * record at all. iana_question_for decides from an object and a table-chosen designator whether
 * IANA is asked, with what query and top-level label. iana_entry_text and parse_iana_entry write
 * and read back a cached answer, and show renders answers as short text so failures compare
 * strings.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "route/iana.h"
#include "route/iana_cache.h"
#include "route/iana_question.h"
#include "selection/designator.h"
#include "selection/servers.h"

namespace whois {
namespace {

// unknown breaks out of the switch to the return below it, so it reads "unknown".
std::string show(const IanaAnswer& a) {
    switch (a.verdict) {
    case IanaVerdict::server:
        return "server " + a.server;
    case IanaVerdict::no_server:
        return "no server";
    case IanaVerdict::unknown:
        break;
    }
    return "unknown";
}

// The comment lines an IANA answer opens with; rows prepend them, with an object count line, to
// look like a real answer.
constexpr std::string_view head =
    "% IANA WHOIS server\n% for more information on IANA, visit http://www.iana.org\n";

TEST(IanaRecord, NamesTheRegistrysServer) {
    struct Row {
        const char* what;
        std::vector<std::string> lines;
        std::string expected;
    };
    const std::string one = std::string(head) + "% This query returned 1 object\n";
    // The rows show that refer wins over whois whatever their order, the first refer counts, a
    // refer value that is no host name gives way to whois, trailing blanks and CR are dropped, an
    // empty whois value means no server, a missing one means unknown, and keys count only at the
    // start of a line.
    const Row rows[] = {
        {"refer and whois",
         {one, "refer:        whois.nic.xyz\n", "domain:       XYZ\n", "whois:        whois.nic.xyz\n"},
         "server whois.nic.xyz"},
        {"refer wins over whois", {"refer: whois.a.test\n", "whois: whois.b.test\n"}, "server whois.a.test"},
        {"whois alone",
         {"inetnum: 101.0.0.0 - 101.255.255.255\n", "whois:        whois.apnic.net\n"},
         "server whois.apnic.net"},
        {"CR LF and trailing blanks", {"refer:        whois.nic.xyz \t\r\n"}, "server whois.nic.xyz"},
        {"a tab before the value", {"whois:\twhois.b.test\n"}, "server whois.b.test"},
        {"the first refer line counts",
         {"refer: whois.a.test\n", "refer: whois.b.test\n"},
         "server whois.a.test"},
        {"a refer that names no host gives way to whois",
         {"refer: not a host\n", "whois: whois.b.test\n"},
         "server whois.b.test"},
        {"control bytes are no host", {"refer: whois.\x1b[2Jx.test\n", "whois:\n"}, "no server"},
        {"a bidi override is no host", {"refer: whois.\xe2\x80\xaetset.x\n", "whois:\n"}, "no server"},
        {"empty whois line: no port-43 service",
         {one, "domain:       APP\n", "whois:        \n", "status: ACTIVE\n"},
         "no server"},
        {"no whois line: not assigned or reserved",
         {one, "domain:       EH\n", "organisation: Not assigned\n"},
         "unknown"},
        {"no objects", {std::string(head), "% This query returned 0 objects.\n", "whois: \n"}, "unknown"},
        {"fields only at the start of a line",
         {"remarks: refer: whois.a.test\n", " whois: whois.b.test\n", "whois:\n"},
         "no server"},
        {"nothing at all", {}, "unknown"},
    };
    for (const Row& r : rows) {
        IanaRecordReader reader;
        for (const std::string& line : r.lines) {
            // A line as received may hold several; the reader takes them one by one.
            std::size_t from = 0;
            while (from < line.size()) {
                // end is one past the next newline, or the text's end when none remains: for
                // "a\nb" the pieces are "a\n" (newline at 1, end 2) and then "b" (find gives npos,
                // min gives 2, end 3).
                std::size_t end = std::min(line.find('\n', from), line.size() - 1) + 1;
                reader.line(std::string_view(line).substr(from, end - from));
                from = end;
            }
        }
        EXPECT_EQ(show(reader.answer()), r.expected) << r.what;
    }
}

// Only IANA's records and its "0 objects" answer say anything about an
// object; a notice or an answer cut before its object line is no answer.
TEST(IanaRecord, OnlyARecordIsAnAnswer) {
    const std::string one = std::string(head) + "% This query returned 1 object\n\n";
    const struct {
        const char* what;
        std::string text;
        bool record;
    } rows[] = {
        {"a TLD", one + "refer:        whois.nic.xyz\n\ndomain:       XYZ\n", true},
        {"a TLD with CR LF", one + "domain:       APP\r\n\r\nwhois:\r\n", true},
        {"an AS block", one + "refer:        whois.ripe.net\n\nas-block:     199680-213403\n", true},
        {"an IPv4 network", one + "inetnum:      101.0.0.0 - 101.255.255.255\n", true},
        {"an IPv6 network", one + "inet6num:     2410:0000::/12\n", true},
        {"no objects", std::string(head) + "% This query returned 0 objects.\n%\n", true},
        {"a rate limit notice", "% Error: rate limit exceeded\n", false},
        {"cut before the object", one + "refer:        whois.nic.xyz\n", false},
        {"only the head", std::string(head), false},
        {"a key inside a line", one + "remarks:      domain: XYZ\n", false},
    };
    for (const auto& r : rows) {
        IanaRecordReader reader;
        for (std::size_t from = 0; from < r.text.size();) {
            std::size_t end = std::min(r.text.find('\n', from), r.text.size() - 1) + 1;
            reader.line(std::string_view(r.text).substr(from, end - from));
            from = end;
        }
        EXPECT_EQ(reader.is_record(), r.record) << r.what;
    }
}

TEST(IanaQuestion, OnlyWhereTheTablesGiveUp) {
    struct Row {
        std::string_view object;
        std::string_view designator;
        std::optional<std::string> query; // nothing: IANA is not asked
        std::string tld;
    };
    // Domains with the unknown-kind designator send the lower-cased top-level label, turned into
    // ASCII form when it is not already (the full-width row becomes "xyz"); a single label, an
    // empty or trailing-dot name, all-numeric labels, a last label with a digit, a bare "xn--",
    // and names holding @, a space or a slash ask nothing, as does any other designator.
    const Row rows[] = {
        // Domains: the top-level label alone, in lower case.
        {"example.xyz", desig_unknown_kind, "xyz", "xyz"},
        {"www.Example.XYZ", desig_unknown_kind, "xyz", "xyz"},
        {"x.XN--P1AI", desig_unknown_kind, "xn--p1ai", "xn--p1ai"},
        {"\xd0\xbf\xd1\x80\xd0\xb8\xd0\xbc\xd0\xb5\xd1\x80.\xd1\x80\xd1\x84", desig_unknown_kind, "xn--p1ai",
         "xn--p1ai"},                                                                 // пример.рф
        {"x.\xef\xbd\x98\xef\xbd\x99\xef\xbd\x9a", desig_unknown_kind, "xyz", "xyz"}, // full-width letters
        {"example.xyz", desig_unknown_alloc, std::nullopt, ""},
        {"example.xyz", servers::ripe, std::nullopt, ""},
        {"xyz", desig_unknown_kind, std::nullopt, ""},
        {"", desig_unknown_kind, std::nullopt, ""},
        {"x.", desig_unknown_kind, std::nullopt, ""},
        {"1.2.3", desig_unknown_kind, std::nullopt, ""},
        {"224.0.0.1", desig_unknown_kind, std::nullopt, ""},
        {"x.x1", desig_unknown_kind, std::nullopt, ""},
        {"x.xn--", desig_unknown_kind, std::nullopt, ""},
        {"user@example.xyz", desig_unknown_kind, std::nullopt, ""},
        {"a b.xyz", desig_unknown_kind, std::nullopt, ""},
        {"x/y.xyz", desig_unknown_kind, std::nullopt, ""},
        // Addresses, networks and AS numbers: the object as typed.
        {"101.0.0.1", desig_unknown_alloc, "101.0.0.1", ""},
        {"100.64.0.0/10", desig_unknown_alloc, "100.64.0.0/10", ""},
        {"2410:1::1", desig_unknown_alloc, "2410:1::1", ""},
        {"AS4200000000", desig_unknown_alloc, "AS4200000000", ""},
        {"as 65000", desig_unknown_alloc, "as 65000", ""},
        {"AS1.0", desig_unknown_alloc, "AS1.0", ""},
        {"AS4294968496", desig_unknown_alloc, std::nullopt, ""}, // no AS number
        {"AS65536:AS-FOO", desig_unknown_alloc, std::nullopt, ""},
        {"fe80:zz", desig_unknown_alloc, std::nullopt, ""},
        {"101.0.0.1", desig_unknown_kind, std::nullopt, ""},
    };
    for (const Row& r : rows) {
        // The designator is passed as chosen by the tables with std::nullopt as the second
        // argument; every row must give ok, and only rows with a query check its text and label.
        Result<std::optional<IanaQuestion>> q =
            iana_question_for(r.object, target_of(r.designator, std::nullopt, ChosenBy::table));
        ASSERT_TRUE(q.ok()) << r.object;
        ASSERT_EQ(q->has_value(), r.query.has_value()) << r.object;
        // Rows where IANA is not asked stop here, since there is no question to read.
        if (!*q) continue;
        EXPECT_EQ((*q)->query, *r.query) << r.object;
        EXPECT_EQ((*q)->tld, r.tld) << r.object;
    }
}

TEST(IanaQuestion, ALabelThatCannotBeHadIsReported) {
    // A label that cannot be turned into ASCII form fails the whole call rather than giving no
    // question, with status 2 and a message naming the label.
    Result<std::optional<IanaQuestion>> q = // a snowman
        iana_question_for("x.\xe2\x98\x83", target_of(desig_unknown_kind, std::nullopt, ChosenBy::table));
    ASSERT_FALSE(q.ok());
    EXPECT_TRUE(q.failure().message.starts_with("Cannot convert \xe2\x98\x83 to an ASCII domain name: "));
    EXPECT_EQ(q.failure().status, 2);
}

TEST(IanaCache, EntriesReadBackOnlyAsWritten) {
    for (const IanaAnswer& a :
         {IanaAnswer{IanaVerdict::server, "whois.nic.xyz"}, IanaAnswer{IanaVerdict::no_server, {}},
          IanaAnswer{IanaVerdict::unknown, {}}}) {
        // Each verdict, written by iana_entry_text and parsed back, must return the same verdict
        // and server.
        std::optional<IanaAnswer> back = parse_iana_entry(iana_entry_text(a));
        ASSERT_TRUE(back.has_value()) << show(a);
        EXPECT_EQ(show(*back), show(a));
    }
    // Only exact entry text parses: an empty text, "unknown" with no line end, an empty or invalid
    // host, a host with a trailing blank, control bytes, a second line or an unknown word all give
    // nothing.
    for (std::string_view planted :
         {"", "unknown", "server \n", "server not a host\n", "server whois.x.test \n",
          "server \x1b[2Jx.test\n", "server whois.a.test\nunknown\n", "none\n"}) {
        EXPECT_FALSE(parse_iana_entry(planted).has_value()) << planted;
    }
}

} // namespace
} // namespace whois
