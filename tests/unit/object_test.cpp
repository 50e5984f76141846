#include <gtest/gtest.h>

#include <cstdint>
#include <string_view>

#include "selection/object.h"

namespace whois {
namespace {

// One reading serves both rule sets: where the strict kind and the older
// scanning numbers disagree, each must still be there for its reader.
TEST(DescribeObject, StrictAndScanningReadingsSideBySide) {
    struct Row {
        std::string_view text;
        ObjectKind kind;
        std::uint32_t loose_ipv4;
        std::uint32_t dotted_asn;
        std::uint32_t asn;
    };
    const Row rows[] = {
        {"192.0.2.1", ObjectKind::ipv4, 0xc0000201u, 0, 0},
        {"1.2.3.4/x", ObjectKind::none, 0x01020304u, 0, 0}, // a network to the tables only
        {"1.2.3.+4", ObjectKind::none, 0x01020304u, 0, 0},  // a sign the scanner accepts
        {"0.0.0.0", ObjectKind::ipv4, 0, 0, 0},             // zero is "none" to the scanner
        {"AS1.10", ObjectKind::autnum, 0, 65546, 65546},
        {"as 64496", ObjectKind::autnum, 0, 0, 64496},
        {"as1.example", ObjectKind::domain, 0, 0, 0},
        {"AS4294967296", ObjectKind::none, 0, 0, 0},
        {"x-ARIN", ObjectKind::entity, 0, 0, 0},
    };
    for (const Row& r : rows) {
        ObjectDescription d = describe_object(r.text);
        EXPECT_EQ(d.kind, r.kind) << r.text;
        EXPECT_EQ(d.loose_ipv4, r.loose_ipv4) << r.text;
        EXPECT_EQ(d.dotted_asn, r.dotted_asn) << r.text;
        EXPECT_EQ(d.asn, r.asn) << r.text;
    }
}

TEST(DescribeObject, DecimalAsNumbersKeepTheirWidth) {
    struct Row {
        std::string_view text;
        AsWidth width;
        std::uint32_t number;
    };
    const Row rows[] = {
        {"AS65535", AsWidth::narrow, 65535},
        {"AS-1", AsWidth::narrow, 65535}, // atoi's -1, by its low 16 bits
        {"AS65536", AsWidth::wide, 65536},
        {"AS4294967295", AsWidth::wide, 4294967295u},
        {"AS4294967296", AsWidth::too_wide, 0},
        {"AS12x", AsWidth::narrow, 12}, // digits up to the first other byte
    };
    for (const Row& r : rows) {
        DecimalAs a = describe_object(r.text).decimal_asn;
        EXPECT_EQ(a.width, r.width) << r.text;
        EXPECT_EQ(a.number, r.number) << r.text;
    }
}

TEST(DescribeObject, LabelsAndTags) {
    EXPECT_EQ(describe_object("www.Example.ORG").top_label, "ORG");
    EXPECT_EQ(describe_object("ABC123-ARIN").handle_tag, "ARIN");
    EXPECT_EQ(describe_object("NOTAG").handle_tag, "");
}

} // namespace
} // namespace whois
