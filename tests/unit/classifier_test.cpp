/*
 * Checks choose_server against a table of objects and the designators they should reach, then the
 * helpers it relies on: normalize_domain, domain_has_suffix, parse_ipv4_loose and
 * parse_asn_dotted. Results are compared through show, which prints a host designator as it is and
 * any other designator as its code, so a row can name either a server constant or a code. The
 * table is grouped by the path an object takes: colon forms read as IPv6 groups or AS pairs, at
 * signs, plain and dotted AS numbers, IPv4 addresses, domain suffixes, and handles by suffix or
 * prefix.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "selection/classifier.h"
#include "selection/designator.h"
#include "selection/servers.h"
#include "selection/tables.h"
#include "rows.h"

namespace whois {
namespace {

// Codes are printed as integers, so a failed comparison shows which code came back.
std::string show(std::string_view d) {
    if (is_host_designator(d)) return std::string(d);
    return "code " + std::to_string(static_cast<int>(designator_code(d)));
}

// Web-only designators carry an address; the code is what matters here.
std::string show_result(std::string_view d) {
    // Every web-only result is mapped to web_only_prefix, which drops the address it carries, so a
    // row that expects web_only_prefix only needs to match the code.
    return show(designator_code(d) == DesigCode::web_only ? web_only_prefix : d);
}

struct Case {
    std::string_view object;
    std::string_view expected;
};

// Static, so the vector outlives the ROW_TEST runs that index into it.
const std::vector<Case>& object_cases() {
    namespace s = servers;
    static const std::vector<Case> cases = {
        // Colon: IPv6 keys from the first two hex groups.
        {"2001:db8::1", s::apnic},
        {"::1", desig_unknown_kind},
        {"fe80::1", desig_unknown_alloc},
        {"2002:c000:201::1", desig_6to4},
        {"2001:0:c633:6401:0:f227:3fff:fdfe", desig_teredo},
        {"2001::1", desig_teredo},
        {"2001:1::", desig_unknown_alloc},
        {"2400:0fff::", s::krnic},
        {"2400:1000::", s::apnic},
        {"2610:01ff::", s::arin},
        {"2610:0200::", desig_unknown_alloc},
        {"3ffe:0001::", s::sixbone},
        {"0x2001:0X0db8::", s::apnic},          // strtol takes a 0x prefix
        {" 2001:db8::", s::apnic},              // and leading white space
        {"-dffe:0::", desig_6to4},              // -0xdffe * 65536 wraps to 0x20020000
        {"123456789:20020000::", desig_teredo}, // clamped to 0x7fffffff, sum wraps
        {"-123456789:20020000::", desig_6to4},  // clamped to -0x80000000
        {"AS123:AS-FOO", s::arin},
        {"as1200:x", s::ripe},
        {"AS65536:x", desig_unknown_alloc},
        {"AS200000:AS-FOO", s::ripe},
        {"AS-FOO:AS-BAR", desig_default},
        // At sign.
        {"user@example.com", desig_unknown_kind},
        {"as1@x", desig_unknown_kind},
        // Neither dot nor hyphen: AS numbers read like atoi; above 65535 by
        // their full value, as in the dotted form.
        {"AS1200", s::ripe},
        {"as1200", s::ripe},
        {"aS1200", s::ripe},
        {"as 1200", s::ripe},
        {"as  +1200", s::ripe},
        {"AS001200", s::ripe},
        {"AS1200x", s::ripe},             // reading stops at the first other byte
        {"AS66736", desig_unknown_alloc}, // 1.1200, not 1200
        {"AS131072", s::apnic},           // 2.0
        {"AS200000", s::ripe},            // 3.3392
        {"as 200000", s::ripe},
        {"AS262143", s::ripe},   // 3.65535
        {"AS262144", s::lacnic}, // 4.0
        {"AS458751", s::arin},   // 6.65535
        {"AS458752", desig_unknown_alloc},
        {"AS4200000000", desig_unknown_alloc},
        {"AS4294967295", desig_unknown_alloc},
        {"AS4294968496", desig_unknown_alloc}, // past 32 bits: no AS number, not AS1200
        {"AS00000000000000000001200", s::ripe},
        {"AS65536", desig_unknown_alloc},
        {"as foo", desig_unknown_alloc},
        {"as\t1200", desig_unknown_kind}, // a tab is not the blank of two operands
        {"AS", desig_unknown_kind},
        {"ASX", desig_unknown_kind},
        {"!ABC123", s::networksolutions},
        {"ABC123", desig_unknown_kind},
        {"", desig_unknown_kind},
        // AS numbers in the dotted form.
        {"AS2.100", s::apnic},
        {"as 2.0", s::apnic},
        {"AS3.3392", s::ripe}, // AS200000
        {"AS6.65535", s::arin},
        {"AS0.5", desig_unknown_alloc},
        {"AS1.0", desig_unknown_alloc},
        {"AS7.0", desig_unknown_alloc},
        {"AS2.100x", desig_unknown_kind},
        {"AS2.100.1", desig_unknown_kind},
        {"AS2.65536", desig_unknown_kind},
        // IPv4 addresses and networks.
        {"192.0.2.1", s::arin},
        {"192.0.2.0/24", s::arin},
        {"1.2.3.4/", s::arin},
        {" 192. 0.2.1", s::arin}, // %lu skips white space before a number
        {"+192.0.2.1", s::arin},
        {"-0.0.0.1", s::arin},          // strtoul reads -0 as 0
        {"-4294967295.0.0.1", s::arin}, // and -4294967295 as 1 with a 32-bit long
        {"-1.0.0.1", desig_unknown_kind},
        {"4294967296.0.0.1", desig_unknown_kind}, // clamps, does not wrap to 0
        {"127.0.0.1", desig_unknown_alloc},
        {"224.0.0.1", desig_unknown_kind},
        {"255.255.255.255", desig_unknown_kind},
        {"0.0.0.0", desig_unknown_kind},
        {"0.0.0.0/0", desig_unknown_kind},
        {"256.1.1.1", desig_unknown_kind},
        {"1.2.3", desig_unknown_kind},
        {"1.2.3.4.5", desig_unknown_kind},
        {"1.2.3.4 ", desig_unknown_kind},
        {"192.0.2.1-192.0.2.9", desig_unknown_kind},
        {"24.133.1.1", s::ripe},
        {"24.136.1.1", s::arin},
        {"41.1.1.1", s::afrinic},
        {"43.1.1.1", s::v6nic},
        {"58.1.1.1", s::apnic},
        {"59.1.1.1", s::krnic},
        {"96.1.2.3", s::arin},
        {"100.1.2.3", desig_unknown_alloc},
        {"113.255.255.255", desig_unknown_alloc},
        {"114.1.2.3", s::apnic},
        {"133.1.1.1", s::jpnic},
        {"192.72.253.1", s::arin},
        {"192.72.1.1", s::apnic},
        {"192.73.1.1", s::arin},
        {"196.1.2.3", s::afrinic},
        {"197.1.2.3", s::arin},
        {"200.128.1.1", s::br},
        {"200.1.1.1", s::lacnic},
        {"204.1.2.3", s::ntt_rwhois},
        {"213.154.40.1", s::afrinic},
        {"222.1.2.3", s::apnic},
        {"223.1.2.3", desig_unknown_alloc},
        // AS ranges.
        {"AS0", desig_unknown_alloc},
        {"AS1", s::arin},
        {"AS306", s::milnic},
        {"AS379", s::milnic},
        {"AS508", s::milnic},
        {"AS372", s::arin},
        {"AS9590", s::apnic},
        {"AS9591", s::jpnic},
        {"AS9628", s::krnic},
        {"AS30979", s::ripe},
        {"AS30980", s::afrinic},
        {"AS34515", s::afrinic},
        {"AS40959", s::arin},
        {"AS40960", s::ripe},
        {"AS45055", s::ripe},
        {"AS45056", desig_unknown_alloc},
        {"AS65535", desig_unknown_alloc},
        // Domain suffixes, in any letter case.
        {"example.com", desig_thin_com_net},
        {"EXAMPLE.COM", desig_thin_com_net},
        {"foo.uk.com", s::centralnic},
        {"FOO.GB.NET", s::centralnic},
        {"example.net", desig_thin_com_net},
        {"foo.za.net", s::za_net},
        {"example.org", desig_thin_org},
        {"foo.eu.org", s::eu_org},
        {"example.cc", desig_thin_cc},
        {"nic.gov", s::gov},
        {"x.fed.us", s::gov},
        {"x.us", s::us},
        {"iana.int", s::iana},
        {"4.3.2.1.in-addr.arpa", s::iana},
        {"e164.arpa", s::ripe},
        {"1.e164.arpa", s::ripe},
        {"army.mil", desig_no_server},
        {"www.gov.uk", s::janet},
        {"www.ac.uk", s::janet},
        {"bbc.co.uk", s::uk},
        {"example.za", desig_no_server},
        {"example.ac.za", s::ac_za},
        {"example.co.za", web_only_prefix},
        {"x.fr", s::fr},
        {"x.ru", s::ru},
        {"x.su", s::ru},
        {"x.edu.ru", s::edu_ru},
        {"x.jp", s::jprs},
        {"x.kr", s::krnic},
        {"x.tw", s::twnic},
        {"x.lu", s::lu},
        {"x.ug", s::ug},
        {"x.ir", s::ir},
        {"x.de", s::de},
        {"foo.bar", desig_unknown_kind},
        // Handle suffixes.
        {"ABC1-ARIN", s::arin},
        {"xyz-mnt", s::ripe},
        {"X-DOM", s::networksolutions},
        {"X-AR", s::aunic},
        {"X-TI", s::telstra},
        {"X-TW", s::twnic},
        {"X-6BONE", s::sixbone},
        {"X-FRNIC", s::fr},
        {"X-CKNIC", s::ck},
        {"X-RIPN", s::ru},
        {"X-LRMS", s::afilias},
        // Handle prefixes.
        {"NET-192-0-2-0-1", s::arin},
        {"NETBLK-EXAMPLE", s::arin},
        {"denic-99", s::de},
        {"AS-FOO", s::ripe},
        {"FOO-BAR", desig_default},
        {"net", desig_unknown_kind},
    };
    return cases;
}

// Each row is its own test, named after its object. Both the result and the expected value pass
// through the same printing before they are compared.
ROW_TEST(Classifier, ObjectsReachTheirServer, object_cases(), [](const Case& c) { return c.object; }) {
    EXPECT_EQ(show_result(choose_server(row.object)), show(row.expected)) << row.object;
}

// Only trailing dots, blanks and tabs are dropped. Leading and inner blanks stay, so " a b "
// becomes " a b", and a name made only of dots and blanks becomes empty, which choose_server then
// treats as of unknown kind.
TEST(Classifier, NormalizeDropsOnlyTrailingDotsBlanksAndTabs) {
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"example.com.", "example.com"}, {"x. \t.", "x"}, {" a b ", " a b"}, {"A", "A"}, {".", ""}, {"", ""},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(normalize_domain(in), out) << '"' << in << '"';
    EXPECT_EQ(show(choose_server(normalize_domain(". ."))), show(desig_unknown_kind));
}

// Only the object is folded to lower case, so an upper-case suffix never matches. The object must
// be at least as long as the suffix, so ".com" matches itself but "com" does not, and an empty
// suffix matches nothing.
TEST(Classifier, DomainHasSuffixFoldsOnlyTheObject) {
    EXPECT_TRUE(domain_has_suffix(".com", ".com"));
    EXPECT_TRUE(domain_has_suffix("A.COM", ".com"));
    EXPECT_FALSE(domain_has_suffix("a.com", ".COM"));
    EXPECT_FALSE(domain_has_suffix("com", ".com"));
    EXPECT_FALSE(domain_has_suffix("", ".com"));
    EXPECT_FALSE(domain_has_suffix("x", ""));
}

TEST(Classifier, DottedNumbers) {
    EXPECT_EQ(parse_ipv4_loose("192.0.2.1"), 0xc0000201u);
    EXPECT_EQ(parse_ipv4_loose("10.0.0.0/8"), 0x0a000000u);
    EXPECT_EQ(parse_ipv4_loose("1.2.3.4x"), 0u);
    EXPECT_EQ(parse_asn_dotted("2.100"), 131172u);
    EXPECT_EQ(parse_asn_dotted("65535.65535"), 0xffffffffu);
    EXPECT_EQ(parse_asn_dotted("0.0"), 0u);
    EXPECT_EQ(parse_asn_dotted("2.100/"), 0u);
}

} // namespace
} // namespace whois
