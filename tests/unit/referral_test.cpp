#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "port43/referral.h"

namespace {

using namespace whois;
using namespace std::string_view_literals;

struct Row {
    std::string_view line;
    std::optional<std::string> referral;
};

void check(const Row* begin, const Row* end) {
    for (const Row* r = begin; r != end; ++r) EXPECT_EQ(find_referral(r->line), r->referral) << r->line;
}

TEST(FindReferral, BothForms) {
    const Row rows[] = {
        {"% referto: whois -h whois.example.net -p 4343 $*\n", "whois.example.net:4343"},
        {"% referto:whois -h h -p 1 q", "h:1"},
        {"% referto: whois -h 2001:db8::1 -p 4321 q\n", "[2001:db8::1]:4321"},
        {"% referto: whois -h [2001:db8::1] -p 4321 q\n", "[2001:db8::1]:4321"},
        {"% referto: whois -h whois.example.net -p 4343\n", std::nullopt},
        {"% referto: whois -h whois.example.net -p 4343 \r\n", std::nullopt},
        {"% referto: whois -x h -p 1 q\n", std::nullopt},
        {"%  referto: whois -h h -p 1 q\n", std::nullopt},
        {"ReferralServer: rwhois://rwhois.example.net:4321/auth\r\n", "rwhois.example.net:4321"},
        {"ReferralServer: whois://whois.example.net\r\n", "whois.example.net"},
        {"ReferralServer: whois://whois.example.net", "whois.example.net"},
        {"ReferralServer: whois://[2001:db8::1]:4321/x\n", "[2001:db8::1]:4321"},
        {"ReferralServer: whois://2001:db8::1\n", "2001:db8::1"},
        {"ReferralServer: whois://localhost:43\n", "localhost:43"},
        {"ReferralServer: whois://whois.\xc2\xa9.test\n", "whois.\xc2\xa9.test"}, // UTF-8, no control
        {"ReferralServer: whois.example.net\n", std::nullopt},
        {"referralserver: whois://x\n", std::nullopt},
        {" ReferralServer: whois://x\n", std::nullopt},
        {"ReferralServer: \0whois://x\n"sv, std::nullopt},
        // A thin registry's server line names no referral.
        {"   Whois Server: whois.example.net\n", std::nullopt},
        {"Registrar WHOIS Server: whois.example.net\n", std::nullopt},
    };
    check(std::begin(rows), std::end(rows));
}

// A referral must name a host: anything else would be followed as a
// dispatch code, or show a server's bytes as the program's own notice.
TEST(FindReferral, NamesNoHost) {
    const Row rows[] = {
        {"ReferralServer: whois://\n", std::nullopt},
        {"ReferralServer: whois://\r\n", std::nullopt},
        {"ReferralServer: whois:///path\n", std::nullopt},
        {"ReferralServer: whois://:43\n", std::nullopt},
        {"ReferralServer: whois://[]:43\n", std::nullopt},
        {"ReferralServer: whois://[2001:db8::1\n", std::nullopt},
        {"ReferralServer: whois://\x02Text of our own\n", std::nullopt},
        {"ReferralServer: whois://\x04\n", std::nullopt},
        {"ReferralServer: whois://host\x1b[2J\n", std::nullopt},
        {"ReferralServer: whois://host\x7f\n", std::nullopt},
        {"ReferralServer: whois://host\xc2\x9b"
         "2J\n",
         std::nullopt},                                           // C1 CSI in UTF-8
        {"ReferralServer: whois://\xc2\x85host\n", std::nullopt}, // C1 NEL in UTF-8
        // Invisible format characters (Unicode Cf) make the name shown
        // differ from the name followed.
        {"ReferralServer: whois://whois.\xe2\x80\xaeten.example\n", std::nullopt}, // U+202E RLO
        {"ReferralServer: whois://who\xe2\x80\x8bis.example\n", std::nullopt},     // U+200B ZWSP
        {"ReferralServer: whois://whois.example\xe2\x81\xa6\n", std::nullopt},     // U+2066 LRI
        {"ReferralServer: whois://\xef\xbb\xbfwhois.example\n", std::nullopt},     // U+FEFF BOM
        {"ReferralServer: whois://who\xc2\xadis.example\n", std::nullopt},         // U+00AD soft hyphen
        {"ReferralServer: whois://whois.example\xf3\xa0\x80\x81\n", std::nullopt}, // U+E0001 tag
        {"% referto: whois -h whois.\xe2\x80\x8f"
         "example -p 43 q\n",
         std::nullopt}, // U+200F RLM
        {"ReferralServer: whois://two words\n", std::nullopt},
        {"ReferralServer: whois://tab\there\n", std::nullopt},
        {"ReferralServer: rwhois://a whois://b\n", std::nullopt},
        {"% referto: whois -h \x01x -p 43 q\n", std::nullopt},
        {"% referto: whois -h [] -p 43 q\n", std::nullopt},
        {"% referto: whois -h host -p 4\x07 q\n", std::nullopt},
    };
    check(std::begin(rows), std::end(rows));
}

// The forms table: every form can be found, only in its own family, and
// the relay's first-byte test lets every referral line through.
TEST(ServerLineForms, EveryFormIsReachable) {
    for (const ServerLineForm& f : server_line_forms) {
        std::string line = std::string(f.marker) + " whois.example.net\n";
        EXPECT_EQ(server_line_form_of(f.family, line), &f) << f.marker;
        EXPECT_TRUE(f.family != FormFamily::referral || may_be_referral(line)) << f.marker;
        for (FormFamily other : {FormFamily::referral, FormFamily::thin_equals, FormFamily::thin_full,
                                 FormFamily::iana_record}) {
            if (other != f.family) {
                EXPECT_EQ(server_line_form_of(other, line), nullptr) << f.marker;
            }
        }
    }
    EXPECT_FALSE(may_be_referral(""));
    EXPECT_FALSE(may_be_referral("Domain Name: referto\n"));
}

} // namespace
