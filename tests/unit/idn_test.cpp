#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "selection/idn.h"

namespace whois {
namespace {

// Runs natively and, in the Windows build, under Wine: the same table holds
// both programs to the same bytes.
struct Vector {
    std::string_view name;
    std::string_view ascii;   // empty: the name cannot be converted...
    std::string_view error{}; // ...for this reason
};

std::string repeat(std::string_view s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

TEST(Idn, DomainNamesTakeTheirAsciiForm) {
    const std::string too_long_label = repeat("a", 64) + ".fa\u00df.de";
    const std::string too_long_ulabel = repeat("\u00fc", 60) + ".de";                // A-label over 63
    const std::string too_long_name = repeat(repeat("\u00fc", 20) + ".", 12) + "de"; // over 253 in ASCII
    constexpr std::string_view contextj = "string contains a forbidden context-j character";
    constexpr std::string_view hyphen = "string start/ends with forbidden hyphen";
    constexpr std::string_view disallowed = "string contains a disallowed character";
    constexpr std::string_view empty_label = "the name has an empty label";
    const Vector vectors[] = {
        // Deviation characters are kept (non-transitional), not mapped away.
        {"fa\u00df.de", "xn--fa-hia.de"},
        {"\u03b2\u03cc\u03bb\u03bf\u03c2.com", "xn--nxasmm1c.com"},
        // Upper case is folded, compatibility forms are mapped, input is put in NFC.
        {"Fa\u00df.DE", "xn--fa-hia.de"},
        {"B\u00dcCHER.example", "xn--bcher-kva.example"},
        {"\uff41\uff42\uff43.d\u00e9", "abc.xn--d-bga"},
        {"u\u0308ber.de", "xn--ber-goa.de"},
        // A trailing dot (the root) stays; any other empty label is refused.
        {"fa\u00df.de.", "xn--fa-hia.de."},
        {"fa\u00df.de\u3002", "xn--fa-hia.de."},
        {"a..fa\u00df.de", "", empty_label},
        {".fa\u00df.de", "", empty_label},
        {"fa\u00df.de..", "", empty_label},
        {"\u043f\u0440\u0438\u043c\u0435\u0440.\u0440\u0444", "xn--e1afmkfd.xn--p1ai"},
        {"\u0440\u0444", "xn--p1ai"},
        // ZWNJ and ZWJ after a virama are allowed and kept; elsewhere they are not.
        {"\u0915\u094d\u200c\u0937.in", "xn--11b2ezcs70k.in"},
        {"\u0915\u094d\u200d\u0937.in", "xn--11b2ezcw70k.in"},
        {"a\u200cb.d\u00e9", "", contextj},
        {"a\u200db.d\u00e9", "", contextj},
        // Names that are all ASCII, A-labels included, are not touched.
        {"Example.COM", "Example.COM"},
        {"xn--fa-hia.de", "xn--fa-hia.de"},
        {"-leading.example", "-leading.example"},
        {"192.0.2.1", "192.0.2.1"},
        // Invalid names.
        {"-fa\u00df.de", "", hyphen},
        {"fa\u00df-.de", "", hyphen},
        {"ab--c\u00fc.de", "", "string contains forbidden two hyphens pattern"},
        {"\u2603.com", "", disallowed},
        // The ASCII form is LDH, and its A-labels hold what IDNA2008 allows:
        // the mapping step alone would let these through.
        {"\u2260.com", "", disallowed},
        {"a\u2260b.d\u00e9", "", disallowed},
        {"xn--1ch.d\u00e9", "", disallowed},
        {"\u2100.com", "", "label \"a/c\" has a character other than a letter, digit or hyphen"},
        {"a_b.d\u00e9", "", "label \"a_b\" has a character other than a letter, digit or hyphen"},
        {"a$b.d\u00e9", "", "label \"a$b\" has a character other than a letter, digit or hyphen"},
        {"-a.d\u00e9", "", hyphen},
        // In a name with a right-to-left label every label begins with a
        // letter (Bidi Rule 1), ASCII and A-labels too; elsewhere digits may.
        {"\u05d0\u05d1.\u05d2\u05d3", "xn--4dbc.xn--6dbc"},
        {"\u00fc1.\u05d0", "xn--1-dha.xn--4db"},
        {"1\u00fc.de", "xn--1-eha.de"},
        {"1\u00fc.\u05d0", "", "label \"1\u00fc\" begins with a digit in a name with a right-to-left label"},
        {"0a.\u05d0", "", "label \"0a\" begins with a digit in a name with a right-to-left label"},
        {"xn--4db.0a.d\u00e9", "", "label \"0a\" begins with a digit in a name with a right-to-left label"},
        {"\u0301a.de", "", "string contains a forbidden leading combining character"},
        {"a\u05d0.com", "", "string has forbidden bi-directional properties"},
        {"\xff\xfe.d\u00e9", "",
         "it is not valid UTF-8, which --idn and RDAP need (without --idn, a lookup over "
         "port 43 sends the bytes as typed)"},
        {too_long_label, "", "domain label longer than 63 characters"},
        {too_long_ulabel, "", "punycode encoded data will be too large"},
        {too_long_name, "", "domain name longer than 255 characters"},
    };
    for (const auto& v : vectors) {
        IdnResult r = domain_to_ascii(v.name);
        EXPECT_EQ(r.ascii, v.ascii) << v.name;
        EXPECT_EQ(r.error, v.error) << v.name;
    }
}

TEST(Idn, OnlyDomainShapedObjectsAreConverted) {
    const Vector objects[] = {
        {"b\u00fccher.de", "xn--bcher-kva.de"},
        {"M\u00fcller GmbH", "M\u00fcller GmbH"},
        {"M\u00fcller\tGmbH", "M\u00fcller\tGmbH"},
        {"j\u00f6rg@b\u00fccher.de", "j\u00f6rg@b\u00fccher.de"},
        {"AS1200", "AS1200"},
        {"2001:db8::1", "2001:db8::1"},
        {"NET-192-0-2-0-1", "NET-192-0-2-0-1"},
    };
    for (const auto& o : objects) {
        IdnResult r = object_to_ascii(o.name);
        EXPECT_EQ(r.ascii, o.ascii) << o.name;
        EXPECT_EQ(r.error, "") << o.name;
    }
    EXPECT_EQ(object_to_ascii("-b\u00fccher.de").error, "string start/ends with forbidden hyphen");
}

TEST(Idn, LookupNamesLoseTrailingDotsOfEveryKind) {
    const Vector names[] = {
        {"b\u00fccher.de\u3002", "xn--bcher-kva.de"}, // ideographic full stop
        {"b\u00fccher.de\uff0e", "xn--bcher-kva.de"}, // fullwidth
        {"b\u00fccher.de\uff61", "xn--bcher-kva.de"}, // halfwidth ideographic
        {"b\u00fccher.de.\u3002", "xn--bcher-kva.de"},
        {"example.com\u3002", "example.com"},
        {"b\u00fccher\u3002de", "xn--bcher-kva.de"}, // inside the name it is a dot
        {"\u3002", ""},
        {"M\u00fcller GmbH\u3002", "M\u00fcller GmbH\u3002"},
    };
    for (const auto& n : names) {
        IdnResult r = lookup_name_to_ascii(n.name);
        EXPECT_EQ(r.ascii, n.ascii) << n.name;
        EXPECT_EQ(r.error, "") << n.name;
    }
    EXPECT_EQ(lookup_name_to_ascii("b\u00fccher-.de\u3002").error, "string start/ends with forbidden hyphen");
}

} // namespace
} // namespace whois
