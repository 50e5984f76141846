/*
 * Checks the RDAP side of the client through table-driven cases. rdap_classify turns a query
 * string into a kind, a URL path and a lookup key. bootstrap_service picks a base URL for that
 * object from the text of a bootstrap registry. read_answer and rdap_render turn a JSON answer
 * into labelled text. The bootstrap tests feed their objects through rdap_classify, so a change in
 * how keys or addresses are derived shows up in both.
 */
#include <gtest/gtest.h>

#include <string>

#include "port/http.h"
#include "rdap/rdap.h"
#include "route/rdap_bootstrap.h"
#include "rdap/rdap_json.h"
#include "rdap/rdap_render.h"

namespace {

using whois::RdapKind;

// Domain names are lowercased in both path and key, while IPv6 text keeps its case. '?' and '#'
// become %3F and %23 in the path only. An entity's key is the text after its last hyphen, empty
// when there is none, and a '/' in a handle rejects it. Autnums accept a space after "as" and the
// dotted form: AS1.10 is 1 × 65536 + 10 = 65546, while 4294967296 is one past the 32-bit range and
// gives none.
TEST(RdapClassify, KindsAndPaths) {
    struct Row {
        const char* object;
        RdapKind kind;
        const char* path;
        // Lookup key for tag or name matching; every address and autnum row expects it empty.
        const char* key;
    };
    const Row rows[] = {
        {"Example.COM", RdapKind::domain, "domain/example.com", "example.com"},
        {"xn--fa-hia.de", RdapKind::domain, "domain/xn--fa-hia.de", "xn--fa-hia.de"},
        {"192.0.2.1", RdapKind::ipv4, "ip/192.0.2.1", ""},
        {"192.0.2.0/24", RdapKind::ipv4, "ip/192.0.2.0/24", ""},
        {"192.0.2.0/33", RdapKind::none, "", ""},
        {"2001:db8::1", RdapKind::ipv6, "ip/2001:db8::1", ""},
        {"2001:DB8::/32", RdapKind::ipv6, "ip/2001:DB8::/32", ""},
        {"::ffff:192.0.2.1", RdapKind::ipv6, "ip/::ffff:192.0.2.1", ""},
        {"2001:db8:::1", RdapKind::none, "", ""},
        {"::", RdapKind::ipv6, "ip/::", ""},
        {"1:2:3:4:5:6:7:8", RdapKind::ipv6, "ip/1:2:3:4:5:6:7:8", ""},
        {"::2:3:4:5:6:7:8", RdapKind::ipv6, "ip/::2:3:4:5:6:7:8", ""},
        {"1:2:3:4:5:6:192.0.2.1", RdapKind::ipv6, "ip/1:2:3:4:5:6:192.0.2.1", ""},
        {"1:2:3:4:5:6:7:8:9", RdapKind::none, "", ""},
        {"1::2::3", RdapKind::none, "", ""},
        {"12345::", RdapKind::none, "", ""},
        {"1:2:", RdapKind::none, "", ""},
        {"AS64496", RdapKind::autnum, "autnum/64496", ""},
        {"as 64496", RdapKind::autnum, "autnum/64496", ""},
        {"AS1.10", RdapKind::autnum, "autnum/65546", ""},
        {"AS4294967296", RdapKind::none, "", ""},
        {"as1.example", RdapKind::domain, "domain/as1.example", "as1.example"},
        {"a?b#c.test", RdapKind::domain, "domain/a%3Fb%23c.test", "a?b#c.test"},
        {"ABC123-ARIN", RdapKind::entity, "entity/ABC123-ARIN", "ARIN"},
        {"x?y#z-AP", RdapKind::entity, "entity/x%3Fy%23z-AP", "AP"},
        {"x/y-AP", RdapKind::none, "", ""},
        {"NOTAG", RdapKind::entity, "entity/NOTAG", ""},
        {"user@example.com", RdapKind::none, "", ""},
        {"two words", RdapKind::none, "", ""},
        {"", RdapKind::none, "", ""},
    };
    for (const Row& r : rows) {
        whois::RdapObject o = whois::rdap_classify(r.object);
        EXPECT_EQ(o.kind, r.kind) << r.object;
        EXPECT_EQ(o.path, r.path) << r.object;
        EXPECT_EQ(o.key, r.key) << r.object;
    }
}

// parse_ipv6 yields the 16 address bytes in written order, and an embedded dotted quad fills the
// last four. For IPv4 the classifier puts the four bytes at the front of the same array, leaving
// the other twelve zero, and keeps the prefix length beside them.
TEST(RdapClassify, AddressBytes) {
    using Bytes = std::array<std::uint8_t, 16>;
    EXPECT_EQ(whois::parse_ipv6("::ffff:192.0.2.1"),
              (Bytes{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff, 192, 0, 2, 1}));
    EXPECT_EQ(whois::parse_ipv6("2001:DB8::a:1"),
              (Bytes{0x20, 0x01, 0x0d, 0xb8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x0a, 0, 1}));
    whois::RdapObject v4 = whois::rdap_classify("192.0.2.0/24");
    EXPECT_EQ(v4.prefix_len, 24);
    EXPECT_EQ(v4.ip, (Bytes{192, 0, 2, 0}));
}

TEST(RdapBootstrap, LongestMatchAndHttpsFirst) {
    const std::string dns = R"({"version":"1.0","services":[
        [["test"], ["http://plain.test/", "https://tld.test/rdap"]],
        [["example.test", "other.test"], ["http://sld.test/"]],
        [["ample.test"], ["https://wrong.test/"]]]})";
    const std::string ipv4 = R"({"services":[
        [["192.0.0.0/8"], ["https://wide.test/"]],
        [["192.0.2.0/24"], ["https://narrow.test/"]],
        [["198.51.100.0/24"], ["ftp://nothing.test/"]]]})";
    const std::string ipv6 = R"({"services":[
        [["2001:db8::/32"], ["https://v6.test/"]],
        [["2001:db8:8000::/33"], ["https://v6half.test/"]]]})";
    const std::string asn = R"({"services":[
        [["64496-64511", "65536"], ["https://as.test/"]],
        [["64500-64500"], ["https://one.test/"]]]})";
    const std::string tags = R"({"services":[
        [["contact@arin.test"], ["ARIN"], ["https://tag.test/"]]]})";
    struct Row {
        const std::string* registry;
        const char* object;
        const char* base; // "" for no service
    };
    const Row rows[] = {
        {&dns, "www.example.test", "http://sld.test/"}, // longest suffix, only http offered
        {&dns, "EXAMPLE.TEST", "http://sld.test/"},
        {&dns, "sample.test", "https://tld.test/rdap/"}, // whole labels only; https first, '/' added
        {&dns, "example.invalid", ""},
        {&ipv4, "192.0.2.7", "https://narrow.test/"},
        {&ipv4, "192.0.2.0/23", "https://wide.test/"}, // wider than the /24
        {&ipv4, "192.0.3.1", "https://wide.test/"},
        {&ipv4, "198.51.100.1", ""}, // no http(s) URL
        {&ipv4, "10.0.0.1", ""},
        {&ipv6, "2001:db8:ffff::1", "https://v6half.test/"},
        {&ipv6, "2001:db8::1", "https://v6.test/"},
        {&ipv6, "2001:db9::1", ""},
        {&asn, "AS64500", "https://one.test/"},
        {&asn, "AS64511", "https://as.test/"},
        {&asn, "AS65536", "https://as.test/"},
        {&asn, "AS64512", ""},
        {&tags, "X1-arin", "https://tag.test/"},
        {&tags, "X1-RIPE", ""},
        {&tags, "NOTAG", ""},
    };
    for (const Row& r : rows) {
        auto base = whois::bootstrap_service(*r.registry, whois::rdap_classify(r.object));
        // A usable registry with no service for the object gives an empty string, so every row
        // here must have a value.
        ASSERT_TRUE(base.has_value()) << r.object;
        EXPECT_EQ(*base, r.base) << r.object;
    }
}

// Empty text, truncated JSON, an array at the top, a missing services member and a services object
// all give no value. Inside a valid services array, entries that are not arrays, lack a URL list
// or list non-strings are passed over, and a later entry still answers.
TEST(RdapBootstrap, RejectsWhatIsNoRegistry) {
    whois::RdapObject o = whois::rdap_classify("example.test");
    for (const char* text : {"", "{\"services\":", "[]", "{\"version\":\"1.0\"}", "{\"services\":{}}"})
        EXPECT_FALSE(whois::bootstrap_service(text, o).has_value()) << text;
    // Malformed services are skipped, not fatal.
    EXPECT_EQ(whois::bootstrap_service(
                  R"({"services":[1,[["test"]],[["test"],[2]],[["test"],["https://ok.test/"]]]})", o),
              "https://ok.test/");
}

// The text of an answer given as JSON.
std::string rendered(std::string_view answer, bool hide) {
    whois::JsonDocument doc;
    // EXPECT rather than ASSERT, so a failed read is reported with its text and rendering still
    // runs.
    EXPECT_EQ(whois::read_answer(answer, doc), whois::AnswerRead::ok) << answer;
    return whois::rdap_render(doc.root(), hide);
}

// The expected order follows the renderer, not the JSON. Event actions are capitalised word by
// word, the tel: prefix is dropped, FAX becomes Fax, and empty org parts are skipped while the
// rest are joined by ", ". Continuation lines align under the value: "Entity Name: " is 13
// characters, so "Inc." is indented 13 spaces. A nested entity is indented two spaces, and its
// email is labelled Abuse Email. A trailing CR disappears and BEL shows as ^G.
TEST(RdapRender, LabelsInAStableOrder) {
    const char* domain = R"({
      "objectClassName": "domain", "ldhName": "xn--bcher-kva.test", "unicodeName": "b\u00fccher.test",
      "handle": "D1-TEST", "status": ["active", "client transfer prohibited"],
      "events": [{"eventAction": "registration", "eventDate": "2001-02-03T04:05:06Z"},
                 {"eventAction": "last update of RDAP database", "eventDate": "2026-01-01T00:00:00Z"}],
      "nameservers": [{"ldhName": "ns1.example.test"}, {"ldhName": "ns2.example.test"}],
      "secureDNS": {"delegationSigned": false},
      "entities": [{"handle": "292", "roles": ["registrar", "sponsor"],
                    "vcardArray": ["vcard", [["version", {}, "text", "4.0"], ["fn", {}, "text", "Registrar\nInc."],
                        ["org", {}, "text", ["Example", "", "Unit"]], ["email", {}, "text", "a@r.test"],
                        ["tel", {"type": ["voice"]}, "uri", "tel:+1.5550100"], ["tel", {"type": "FAX"}, "uri", "+1.5550199"]]],
                    "entities": [{"roles": ["abuse"], "vcardArray": ["vcard", [["email", {}, "text", "abuse@r.test"]]]}]}],
      "remarks": [{"description": ["a remark\r"]}],
      "notices": [{"title": "Terms", "description": ["one\u0007bell", "two"], "links": [{"href": "https://t.test/tos"}]}]
    })";
    EXPECT_EQ(rendered(domain, false), "Domain Name: xn--bcher-kva.test\n"
                                       "Unicode Name: b\xc3\xbc"
                                       "cher.test\n"
                                       "Handle: D1-TEST\n"
                                       "Status: active\n"
                                       "Status: client transfer prohibited\n"
                                       "Registration: 2001-02-03T04:05:06Z\n"
                                       "Last Update Of RDAP Database: 2026-01-01T00:00:00Z\n"
                                       "Name Server: ns1.example.test\n"
                                       "Name Server: ns2.example.test\n"
                                       "DNSSEC: unsigned\n"
                                       "Entity Handle: 292\n"
                                       "Entity Roles: registrar, sponsor\n"
                                       "Entity Name: Registrar\n"
                                       "             Inc.\n"
                                       "Entity Organization: Example, Unit\n"
                                       "Entity Email: a@r.test\n"
                                       "Entity Phone: +1.5550100\n"
                                       "Entity Fax: +1.5550199\n"
                                       "  Entity Roles: abuse\n"
                                       "  Abuse Email: abuse@r.test\n"
                                       "Remark: a remark\n"
                                       "Notice: Terms\n"
                                       "        one^Gbell\n"
                                       "        two\n"
                                       "        https://t.test/tos\n");
}

// With hide set, the network row keeps its remark but loses its notice. The entity's own lines
// come before its Status. A newline inside an event action is shown as ^J after capitalising, and
// ESC as ^[ so no terminal sequence acts. Members of the wrong JSON type render nothing.
TEST(RdapRender, NetworksNumbersEntitiesAndHiding) {
    struct Row {
        const char* answer;
        bool hide;
        const char* text;
    };
    const Row rows[] = {
        {R"({"objectClassName":"ip network","handle":"NET-192-0-2-0-1","name":"TEST-NET-1","startAddress":"192.0.2.0",
            "endAddress":"192.0.2.255","ipVersion":"v4","type":"ASSIGNMENT","country":"ZZ","parentHandle":"NET-192-0-0-0-0",
            "remarks":[{"title":"R"}],"notices":[{"title":"N"}]})",
         true,
         "Name: TEST-NET-1\nHandle: NET-192-0-2-0-1\nStart Address: 192.0.2.0\nEnd Address: 192.0.2.255\n"
         "IP Version: v4\nType: ASSIGNMENT\nCountry: ZZ\nParent Handle: NET-192-0-0-0-0\nRemark: R\n"},
        {R"({"objectClassName":"autnum","handle":"AS64496","startAutnum":64496,"endAutnum":64511,"name":"DOC"})",
         false, "Name: DOC\nHandle: AS64496\nStart Autnum: 64496\nEnd Autnum: 64511\n"},
        {R"({"objectClassName":"entity","handle":"X1-TEST","roles":["technical"],"status":["active"],
            "vcardArray":["vcard",[["fn",{},"text","Pat"]]]})",
         false, "Entity Handle: X1-TEST\nEntity Roles: technical\nEntity Name: Pat\nStatus: active\n"},
        {R"({"objectClassName":"nameserver","ldhName":"ns1.example.test",
            "events":[{"eventAction":"odd\nline","eventDate":"2000"}]})",
         false, "Name Server: ns1.example.test\nOdd^Jline: 2000\n"},
        // Control bytes, escape included, are shown and cannot act.
        {R"({"objectClassName":"autnum","name":"A\u001b[2J\u0007B"})", false, "Name: A^[[2J^GB\n"},
        // Wrong types are passed over, not fatal.
        {R"({"objectClassName":"domain","ldhName":[7],"status":"active","events":[3],"entities":{},"vcardArray":1})",
         false, ""},
    };
    for (const Row& r : rows) EXPECT_EQ(rendered(r.answer, r.hide), r.text) << r.answer;
}

} // namespace
