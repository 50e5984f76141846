// The fields of RDAP text, each from a small answer shaped like the real
// ones, and the caps that keep a hostile answer's text bounded.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "query/rdap_json.h"
#include "query/rdap_render.h"

namespace {

std::string render(const std::string& answer, bool hide = false, whois::RenderCaps caps = {}) {
    return whois::rdap_render(nlohmann::json::parse(answer), hide, caps);
}

// An entity of a domain answer with the given members.
std::string domain_with_entity(const std::string& members) {
    return R"({"objectClassName":"domain","entities":[{"handle":"E1",)" + members + "}]}";
}

std::string vcard(const std::string& props) { return R"("vcardArray":["vcard",[)" + props + "]]"; }

TEST(RdapRenderFields, EachFactLabelled) {
    struct Row {
        const char* what;
        std::string answer;
        const char* text;
    };
    const Row rows[] = {
        {"address from the label parameter, on one line",
         domain_with_entity(
             vcard(R"(["adr",{"LABEL":"1 Main St\r\nSpringfield\n"},"text",["","","","","","",""]])")),
         "Entity Handle: E1\nEntity Address: 1 Main St, Springfield\n"},
        {"structured address, street lines flattened",
         domain_with_entity(
             vcard(R"(["adr",{},"text",["","",["2 Side Rd","Unit 3"],"Town","","99999","ZZ"]])")),
         "Entity Handle: E1\nEntity Address: 2 Side Rd, Unit 3, Town, 99999, ZZ\n"},
        {"a fax whatever the case of the parameter name",
         domain_with_entity(vcard(
             R"(["tel",{"Type":["fax"]},"uri","tel:+1.555"],["tel",{"TYPE":"voice"},"text","+1.556"])")),
         "Entity Handle: E1\nEntity Phone: +1.556\nEntity Fax: +1.555\n"},
        {"the abuse contact marked as such",
         domain_with_entity(R"("roles":["Abuse"],)" +
                            vcard(R"(["email",{},"text","abuse@r.test"],["tel",{},"text","+1.5"])")),
         "Entity Handle: E1\nEntity Roles: Abuse\nAbuse Email: abuse@r.test\nAbuse Phone: +1.5\n"},
        {"registrar IANA ID and another public ID",
         domain_with_entity(
             R"("publicIds":[{"type":"IANA Registrar ID","identifier":"292"},{"type":"X","identifier":"7"}])"),
         "Entity Handle: E1\nRegistrar IANA ID: 292\nPublic ID: 7 (X)\n"},
        {"entity status, events, port 43 and remarks; redaction remarks labelled",
         domain_with_entity(R"("status":["validated"],"port43":"whois.r.test",
             "events":[{"eventAction":"last changed","eventDate":"2020"}],
             "remarks":[{"title":"REDACTED FOR PRIVACY","description":["Some data removed."]},
                        {"title":"Note","description":["one","two"]}])"),
         "Entity Handle: E1\nEntity Status: validated\nEntity Last Changed: 2020\nEntity Port 43 Server: "
         "whois.r.test\n"
         "Entity Redacted: REDACTED FOR PRIVACY\n                 Some data removed.\n"
         "Entity Remark: Note\n               one\n               two\n"},
        {"nesting: each level indented under its holder",
         R"({"objectClassName":"autnum","entities":[{"handle":"ORG","entities":[{"handle":"TECH",
             "entities":[{"handle":"DEEP","remarks":[{"description":["a","b"]}]}]}]},{"handle":"NEXT"}]})",
         "Entity Handle: ORG\n  Entity Handle: TECH\n    Entity Handle: DEEP\n    Entity Remark: a\n"
         "                   b\nEntity Handle: NEXT\n"},
        {"name servers with their addresses, DS and DNSKEY data",
         R"({"objectClassName":"domain","ldhName":"d.test","nameservers":[{"ldhName":"ns1.d.test",
             "ipAddresses":{"v6":["2001:db8::53"],"v4":["192.0.2.53"]}},{"ldhName":"ns2.d.test"}],
             "secureDNS":{"delegationSigned":true,"dsData":[{"keyTag":12345,"algorithm":13,"digestType":2,"digest":"AB12"}],
             "keyData":[{"flags":257,"protocol":3,"algorithm":13,"publicKey":"mdsswUyr"}]}})",
         "Domain Name: d.test\nName Server: ns1.d.test\n  IP Address: 192.0.2.53\n  IP Address: "
         "2001:db8::53\n"
         "Name Server: ns2.d.test\nDNSSEC: signed\nDS Data: 12345 13 2 AB12\nDNSKEY Data: 257 3 13 "
         "mdsswUyr\n"},
        {"a name server answer's addresses, port 43 and CIDR prefixes",
         R"({"objectClassName":"nameserver","ldhName":"ns.test","ipAddresses":{"v4":["192.0.2.1"]},"port43":"w.test",
             "cidr0_cidrs":[{"v4prefix":"192.0.2.0","length":24},{"v6prefix":"2001:db8::","length":32}]})",
         "Name Server: ns.test\nPort 43 Server: w.test\nIP Address: 192.0.2.1\nCIDR: 192.0.2.0/24\nCIDR: "
         "2001:db8::/32\n"},
        {"redacted fields, one line each",
         R"({"objectClassName":"domain","redacted":[{"name":{"description":"Registrant Name"},"method":"emptyValue",
             "reason":{"description":"Server policy"}},{"name":{"type":"Tech Email"}},{"name":7}]})",
         "Redacted: Registrant Name (emptyValue, Server policy)\nRedacted: Tech Email\n"},
        {"an entity answer: its own fields unprefixed, its entities indented",
         R"({"objectClassName":"entity","handle":"X1","status":["active"],"remarks":[{"title":"T"}],
             "entities":[{"handle":"X2","roles":["abuse"]}]})",
         "Entity Handle: X1\nStatus: active\nRemark: T\n  Entity Handle: X2\n  Entity Roles: abuse\n"},
    };
    for (const Row& r : rows) EXPECT_EQ(render(r.answer), r.text) << r.what;
}

TEST(RdapRenderFields, HidingDropsNoticesOnly) {
    const std::string answer =
        R"({"objectClassName":"ip network","handle":"N1","remarks":[{"description":["RIPE NCC"]}],
        "entities":[{"handle":"E1","remarks":[{"title":"Entity remark"}]}],
        "notices":[{"title":"Terms and Conditions","description":["legal text"]}]})";
    const std::string kept =
        "Handle: N1\nEntity Handle: E1\nEntity Remark: Entity remark\nRemark: RIPE NCC\n";
    EXPECT_EQ(render(answer, true), kept);
    EXPECT_EQ(render(answer, false), kept + "Notice: Terms and Conditions\n        legal text\n");
}

TEST(RdapRenderCaps, LongValuesAndTextAreCut) {
    std::string many_lines;
    for (int i = 0; i < 2000; ++i) many_lines += "line\\n";
    const std::string label(300, 'x');
    const std::string answer = R"({"objectClassName":"domain","events":[{"eventAction":")" + label +
                               R"(","eventDate":")" + many_lines + R"("}]})";
    const whois::RenderCaps caps{100, 100000};
    // One label however many lines; continuation lines indented; the cut said.
    std::string text = render(answer, false, caps);
    std::string indent(32, ' ');
    std::string want = "X" + std::string(99, 'x') + ": line\n";
    for (int i = 0; i < 24; ++i) want += indent + "line\n";
    want += indent + "[value cut at 100 bytes]\n";
    EXPECT_EQ(text, want);

    // The whole text: what fits, then one line that says the rest is cut.
    const whois::RenderCaps small{100000, 60};
    text = render(R"({"status":["aaaaaaaaaaaaaaaaaaaa","bbbbbbbbbbbbbbbbbbbb","cccccccccccccccccccc"]})",
                  false, small);
    EXPECT_EQ(text, "Status: aaaaaaaaaaaaaaaaaaaa\nStatus: bbbbbbbbbbbbbbbbbbbb\n"
                    "[text cut at 60 bytes: the rest of this answer is not shown]\n");

    // A cut never splits a UTF-8 character.
    text = render(R"({"handle":"ab\u00e9"})", false, whois::RenderCaps{3, 1000});
    EXPECT_EQ(text, "Handle: ab\n        [value cut at 3 bytes]\n");
}

TEST(RdapAnswerRead, TreeWithinItsBudget) {
    struct Row {
        std::string text;
        std::size_t budget;
        whois::AnswerRead result;
    };
    std::string many = "[0";
    for (int i = 1; i < 5000; ++i) many += ",0";
    many += "]";
    const Row rows[] = {
        {R"({"handle":"X","entities":[{"roles":["abuse"]}]})", 4096, whois::AnswerRead::ok},
        {R"({"handle":"X")", 4096, whois::AnswerRead::not_json},
        {"", 4096, whois::AnswerRead::not_json},
        {many, 100'000, whois::AnswerRead::too_big}, // 5,000 numbers: 5 kB of text
        {many, 1'000'000, whois::AnswerRead::ok},
        {R"({"k":")" + std::string(5000, 'v') + R"("})", 4096, whois::AnswerRead::too_big},
    };
    for (const Row& r : rows) {
        nlohmann::json tree;
        EXPECT_EQ(whois::read_answer(r.text, tree, r.budget), r.result) << r.text.substr(0, 40);
        if (r.result != whois::AnswerRead::ok) {
            EXPECT_TRUE(tree.is_null()); // no half tree left behind
        }
    }
}

} // namespace
