// The fields of RDAP text, each from a small answer shaped like the real
// ones, and the caps that keep a hostile answer's text bounded.
#include <gtest/gtest.h>

#include <cctype>
#include <initializer_list>
#include <string>

#include "rdap/rdap_json.h"
#include "rdap/rdap_render.h"

namespace {

// Parses the answer (it must be well-formed JSON) and renders its root. hide drops notices, and
// the default caps leave normal answers uncut.
std::string render(const std::string& answer, bool hide = false, whois::RenderCaps caps = {}) {
    whois::JsonDocument doc;
    EXPECT_EQ(whois::read_answer(answer, doc), whois::AnswerRead::ok) << answer;
    return whois::rdap_render(doc.root(), hide, caps);
}

// An entity of a domain answer with the given members.
std::string domain_with_entity(const std::string& members) {
    // members is placed after "handle":"E1", inside the one entity, so it must be non-empty and
    // must not begin with a comma.
    return R"({"objectClassName":"domain","entities":[{"handle":"E1",)" + members + "}]}";
}

// props is a comma-separated list of jCard properties, each [name, parameters, value type, value].
std::string vcard(const std::string& props) { return R"("vcardArray":["vcard",[)" + props + "]]"; }

TEST(RdapRenderFields, EachFactLabelled) {
    struct Row {
        const char* what;
        std::string answer;
        const char* text;
    };
    // What these rows pin down: a LABEL parameter beats the structured address, and its line
    // breaks become ", ". Empty address parts are skipped. Fax is listed after phone whatever the
    // JSON order, and "tel:" is stripped. Abuse contacts are labelled "Abuse". IPv4 addresses come
    // before IPv6. Continuation lines are indented to the width of their label, e.g. 17 spaces
    // under "Entity Redacted: ". Each nesting level adds two spaces.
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
        {"a remark whose title is the word alone, or ends with it, is a redaction",
         R"({"objectClassName":"domain","remarks":[{"title":"REDACTED"},{"title":"Data redacted"},
             {"title":"Redact"}]})",
         "Redacted: REDACTED\nRedacted: Data redacted\nRemark: Redact\n"},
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
    // Every row is rendered with hiding off and the default caps.
    for (const Row& r : rows) EXPECT_EQ(render(r.answer), r.text) << r.what;
}

// Hiding removes only the top-level notices. The network's and the entity's remarks stay, and the
// entity block comes before the network's own remarks.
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

// In RenderCaps the first number caps each value (the label is cut to 100 bytes as well, and its
// first letter is upper-cased) and the second caps the whole text. Here continuation lines use a
// 32-space indent, not the width of the 100-byte label.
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
    // Each "Status: " line is 8 + 20 + 1 = 29 bytes. Two make 58; a third would pass 60, so the
    // cut notice takes its place.
    text = render(R"({"status":["aaaaaaaaaaaaaaaaaaaa","bbbbbbbbbbbbbbbbbbbb","cccccccccccccccccccc"]})",
                  false, small);
    EXPECT_EQ(text, "Status: aaaaaaaaaaaaaaaaaaaa\nStatus: bbbbbbbbbbbbbbbbbbbb\n"
                    "[text cut at 60 bytes: the rest of this answer is not shown]\n");

    // A cut never splits a UTF-8 character.
    text = render(R"({"handle":"ab\u00e9"})", false, whois::RenderCaps{3, 1000});
    EXPECT_EQ(text, "Handle: ab\n        [value cut at 3 bytes]\n");
}

TEST(RdapAnswerRead, OneJsonValueAndNothingElse) {
    using whois::AnswerRead;
    struct Row {
        std::string text;
        AnswerRead result;
    };
    // Accepted: surrounding whitespace, -0, an exponent that underflows, an integer past 64 bits,
    // a byte order mark, and every escape including a surrogate pair. Refused: anything after the
    // value, trailing commas, non-string keys, leading zeros, bare dots, an exponent that
    // overflows a double, raw control bytes, bad escapes, unpaired surrogates and malformed UTF-8.
    const Row rows[] = {
        {R"( {"a":[1,-0,1.5e3,1e-400,18446744073709551616,"x",true,false,null,{}]} )", AnswerRead::ok},
        {"\xEF\xBB\xBF{}", AnswerRead::ok}, // a byte order mark
        {R"(["\ud83d\ude00 \u00e9 \" \\ \/ \b\f\n\r\t", ")"
         "\xC3\xA9\xF0\x9F\x98\x80\"]",
         AnswerRead::ok},
        {R"({"a":1} x)", AnswerRead::not_json}, // anything after the value
        {R"({"a":1}{})", AnswerRead::not_json},
        {R"({"a":1)", AnswerRead::not_json},
        {"", AnswerRead::not_json},
        {"[1,]", AnswerRead::not_json},
        {R"({"a":1,})", AnswerRead::not_json},
        {R"({"a"})", AnswerRead::not_json},
        {R"({1:2})", AnswerRead::not_json},
        {"[}", AnswerRead::not_json},
        {R"({"a":1])", AnswerRead::not_json},
        {"[01]", AnswerRead::not_json},
        {"[1.]", AnswerRead::not_json},
        {"[.5]", AnswerRead::not_json},
        {"[1e]", AnswerRead::not_json},
        {"[-]", AnswerRead::not_json},
        {"[1e400]", AnswerRead::not_json}, // no double holds it
        {"[tru]", AnswerRead::not_json},
        {R"(["a)", AnswerRead::not_json},
        {"[\"a\tb\"]", AnswerRead::not_json}, // a control byte as it is
        {R"(["\q"])", AnswerRead::not_json},
        {R"(["\u12"])", AnswerRead::not_json},
        {R"(["\ud800"])", AnswerRead::not_json}, // half a surrogate pair
        {R"(["\udc00\ud800"])", AnswerRead::not_json},
        {"[\"\xC0\x80\"]", AnswerRead::not_json},         // overlong
        {"[\"\xED\xA0\x80\"]", AnswerRead::not_json},     // a surrogate in UTF-8
        {"[\"\xF4\x90\x80\x80\"]", AnswerRead::not_json}, // past U+10FFFF
        {"[\"\xC3\"]", AnswerRead::not_json},             // cut short
    };
    for (const Row& r : rows) {
        whois::JsonDocument doc;
        EXPECT_EQ(whois::read_answer(r.text, doc), r.result) << r.text;
        // After a failed read the root is absent, so a caller never walks a half-built index.
        if (r.result != AnswerRead::ok) {
            EXPECT_EQ(doc.root().kind(), whois::JsonKind::absent) << r.text; // no half index
        }
    }
}

TEST(RdapAnswerRead, EveryArrayAndObjectIsCharged) {
    // Eight bytes of index each, empty ones too; strings and numbers none.
    struct Row {
        std::string text;
        std::size_t budget;
        whois::AnswerRead result;
    };
    std::string empties = "[[]";
    for (int i = 1; i < 1000; ++i) empties += ",[]";
    empties += "]";
    // empties holds 1000 inner arrays plus the outer one: 1001 × 8 = 8008 bytes fits and 8000 does
    // not. [{},{"a":{}}] has four containers, so 32 bytes. 100,000 nested arrays need 800,000. One
    // array of scalars costs only its own 8.
    const Row rows[] = {
        {empties, 8 * 1001, whois::AnswerRead::ok},
        {empties, 8 * 1000, whois::AnswerRead::too_big},
        {R"([{},{"a":{}}])", 32, whois::AnswerRead::ok},
        {R"([{},{"a":{}}])", 31, whois::AnswerRead::too_big},
        {std::string(100'000, '[') + std::string(100'000, ']'), 800'000, whois::AnswerRead::ok},
        {std::string(100'000, '[') + std::string(100'000, ']'), 799'999, whois::AnswerRead::too_big},
        {R"(["a long string is free", 123456789, true])", 8, whois::AnswerRead::ok},
    };
    for (const Row& r : rows) {
        whois::JsonDocument doc;
        EXPECT_EQ(whois::read_answer(r.text, doc, r.budget), r.result) << r.text.substr(0, 40) << r.budget;
    }
    // Without a budget given, three times the text: enough for empty arrays
    // side by side (three bytes each), not for nesting (two bytes a level).
    whois::JsonDocument doc;
    // empties is 3001 bytes of text, so the default budget is 9003, above the 8008 it needs.
    // nested is 2000 bytes, giving 6000, below its 8000.
    EXPECT_EQ(whois::read_answer(empties, doc), whois::AnswerRead::ok);
    const std::string nested = std::string(1000, '[') + std::string(1000, ']');
    EXPECT_EQ(whois::read_answer(nested, doc), whois::AnswerRead::too_big);
}

// The value reached by following keys (objects) and indexes (arrays).
std::string text_at(const std::string& json, std::initializer_list<std::string_view> path) {
    whois::JsonDocument doc;
    EXPECT_EQ(whois::read_answer(json, doc), whois::AnswerRead::ok) << json;
    whois::JsonValue v = doc.root();
    for (std::string_view step : path)
        v = isdigit(step[0]) ? v[std::stoul(std::string(step))] : v.member(step);
    return v.text();
}

TEST(RdapAnswerRead, ValuesAsATreeWouldGiveThem) {
    struct Row {
        std::string json;
        std::initializer_list<std::string_view> path;
        const char* text;
    };
    // A repeated key keeps its last value, and keys are matched after their escapes are decoded.
    // text() gives digits only for integers within int64 or uint64 (-0 becomes "0"). Fractions,
    // exponents, booleans, null, an out-of-range index and a key that is not a direct member all
    // give "".
    const Row rows[] = {
        {R"({"k":1,"k":2})", {"k"}, "2"},  // the last of a repeated key
        {R"({"\u006b":"x"})", {"k"}, "x"}, // a key with an escape
        {R"({"a":"a\"b\\","b":"\u00e9\ud83d\ude00\n"})", {"a"}, "a\"b\\"},
        {R"({"a":"a\"b\\","b":"\u00e9\ud83d\ude00\n"})", {"b"}, "\xC3\xA9\xF0\x9F\x98\x80\n"},
        {"[-0]", {"0"}, "0"},
        {"[18446744073709551615]", {"0"}, "18446744073709551615"},
        {"[18446744073709551616]", {"0"}, ""}, // past 64 bits: a fraction
        {"[-9223372036854775808]", {"0"}, "-9223372036854775808"},
        {"[-9223372036854775809]", {"0"}, ""},
        {"[1.0, 1e2, true, null]", {"0"}, ""},
        {"[1.0, 1e2, true, null]", {"1"}, ""},
        {"[1.0, 1e2, true, null]", {"2"}, ""},
        {R"([1, [2, "3"], {"a": [], "b": 4}, 5])", {"1", "1"}, "3"},
        {R"([1, [2, "3"], {"a": [], "b": 4}, 5])", {"2", "b"}, "4"},
        {R"([1, [2, "3"], {"a": [], "b": 4}, 5])", {"3"}, "5"},
        {R"([1, [2, "3"], {"a": [], "b": 4}, 5])", {"4"}, ""},
        {R"( [ 1 , { "a" : [ ] , "b" : "x" } ] )", {"1", "b"}, "x"},
        {R"({"a":{"b":1}})", {"b"}, ""}, // members of members are not the object's
    };
    for (const Row& r : rows) EXPECT_EQ(text_at(r.json, r.path), r.text) << r.json;

    // Of keys equal but for case, the one that sorts first; repeated, the last.
    whois::JsonDocument doc;
    // member_folded matches "type" whatever its case. Of the spellings, "TYPE" sorts first
    // byte-wise (upper case before lower), and of its two entries the last, "d", wins. size()
    // still counts all four members.
    std::string params = R"({"type":"b","TYPE":"a","Type":"c","TYPE":"d"})";
    ASSERT_EQ(whois::read_answer(params, doc), whois::AnswerRead::ok);
    EXPECT_EQ(doc.root().member_folded("type").text(), "d");
    EXPECT_EQ(doc.root().size(), 4u);
}

} // namespace
